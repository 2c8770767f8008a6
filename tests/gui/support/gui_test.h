#pragma once
// Helpers for tests that drive windows through real input: keys and clicks go through Qt
// into the focused control, so the whole road from a key to a window procedure is covered.
// Include "gui/support/gui_test_main.h" once per test executable for main(); include this
// header wherever the helpers are needed.
#include "pm/pm_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace gui {

// ---- Input -----------------------------------------------------------------------------

// Presses and releases a key in the widget that holds the keyboard focus now.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *focus = QApplication::focusWidget();
  if (focus == nullptr) {
    ADD_FAILURE() << "no widget has the keyboard focus";
    return;
  }
  QTest::keyClick(focus, key, modifiers);
}

// The keypad's Enter key (VK_ENTER), as opposed to the main Enter key (Qt::Key_Return).
inline void pressKeypadEnter() { pressKey(Qt::Key_Enter, Qt::KeypadModifier); }

// Types the characters of a UTF-8 text into the focused widget, one key each; characters
// beyond ASCII too, as a keyboard layout that has them would.
inline void typeText(const char *text) {
  for (const QChar c : QString::fromUtf8(text)) {
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr) {
      ADD_FAILURE() << "no widget has the keyboard focus";
      return;
    }
    const Qt::Key key = c.unicode() < 0x80    ? QTest::asciiToKey(static_cast<char>(c.unicode()))
                        : c.toUpper().unicode() <= 0xFF ? static_cast<Qt::Key>(c.toUpper().unicode())
                                                        : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, focus, key, QString(c), Qt::NoModifier);
  }
}

// The widget that takes the mouse for a window: a list box's items live in its viewport.
inline QWidget *mouseWidgetOf(HWND hwnd) {
  QWidget *widget = pmWidgetOf(hwnd);
  if (auto *list = qobject_cast<QListWidget *>(widget)) return list->viewport();
  return widget;
}

// Clicks (twice for a double click) at a point of a widget. The click enters through the
// widget's window, as the platform's does, so that modality and grabs apply to it.
inline void clickAt(QWidget *widget, QPoint point, bool twice = false) {
  QWindow *window = widget->window()->windowHandle();
  if (window == nullptr || !widget->isVisible()) {
    ADD_FAILURE() << "clicking a widget that is not shown";
    return;
  }
  const QPoint at = window->mapFromGlobal(widget->mapToGlobal(point));
  if (twice) QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
  else QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

// Clicks the middle of a window (a button, a field, a client).
inline void click(HWND hwnd) {
  QWidget *widget = mouseWidgetOf(hwnd);
  if (widget == nullptr) {
    ADD_FAILURE() << "no window " << hwnd;
    return;
  }
  clickAt(widget, widget->rect().center());
}

// Clicks, or double-clicks, item index of a list box.
inline void clickItem(HWND listBox, int index, bool twice = false) {
  auto *list = qobject_cast<QListWidget *>(pmWidgetOf(listBox));
  if (list == nullptr || list->item(index) == nullptr) {
    ADD_FAILURE() << "no item " << index << " in list box " << listBox;
    return;
  }
  clickAt(list->viewport(), list->visualItemRect(list->item(index)).center(), twice);
}

inline void doubleClickItem(HWND listBox, int index) { clickItem(listBox, index, true); }

// The window that holds the keyboard focus, or 0.
inline HWND focusWindow() { return WinQueryFocus(HWND_DESKTOP); }

// ---- Running the program's loops -------------------------------------------------------

// Runs a step as soon as Qt processes events again: inside the nested loop of a modal
// window, or inside a message box, that the code under test is about to start.
inline void afterIdle(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

// Fetches and dispatches messages, as the program's loop does, until done() holds or the
// time runs out (false then). A WM_QUIT taken out is posted again and ends the wait.
inline bool dispatchUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  // A message at the deadline ends a wait in which nothing else arrives.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID); });
  deadline.start(timeoutMs);
  QMSG message;
  while (!done()) {
    if (clock.elapsed() >= timeoutMs) return false;
    if (!WinGetMsg(1, &message, NULLHANDLE, 0, 0)) {
      WinPostMsg(message.hwnd, WM_QUIT, message.mp1, message.mp2);
      return done();
    }
    WinDispatchMsg(1, &message);
  }
  return true;
}

// Dispatches the messages that are in the queue now, without waiting for more.
inline void dispatchQueued() {
  static int marker;
  WinPostMsg(NULLHANDLE, WM_NULL, &marker, MPVOID);
  QMSG message{};
  while (!(message.msg == WM_NULL && message.mp1 == &marker)) {
    if (!WinGetMsg(1, &message, NULLHANDLE, 0, 0)) {
      WinPostMsg(message.hwnd, WM_QUIT, message.mp1, message.mp2);
      return;
    }
    WinDispatchMsg(1, &message);
  }
}

// ---- Message boxes ---------------------------------------------------------------------

// Runs an action on the next message box once it shows (the call that opens it blocks, so
// set this up first).
inline void whenMessageBoxShows(std::function<void(QMessageBox *)> action) {
  static QTimer *poll = nullptr;
  static std::function<void(QMessageBox *)> pending;
  if (poll == nullptr) {
    poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      poll->stop();
      std::function<void(QMessageBox *)> act = std::move(pending);
      pending = nullptr;
      act(box);
    });
  }
  pending = std::move(action);
  poll->start();
}

inline QMessageBox::StandardButton buttonOfAnswer(ULONG mbid) {
  switch (mbid) {
    case MBID_OK: return QMessageBox::Ok;
    case MBID_CANCEL: return QMessageBox::Cancel;
    case MBID_YES: return QMessageBox::Yes;
    case MBID_NO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

// Answers the next message box by clicking the button of an MBID_ answer.
inline void answerNextMessageBox(ULONG mbid) {
  whenMessageBoxShows([mbid](QMessageBox *box) {
    QAbstractButton *button = box->button(buttonOfAnswer(mbid));
    if (button == nullptr) {
      ADD_FAILURE() << "the message box has no button for answer " << mbid;
      box->reject();
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

// Answers the next message box with a key (Qt::Key_Escape, Qt::Key_Return).
inline void pressKeyInNextMessageBox(Qt::Key key) {
  whenMessageBoxShows([key](QMessageBox *box) { QTest::keyClick(box, key); });
}

// Title, text and style of the last message box, and its answer once it closed.
inline const PmMessageBoxRecord &lastMessageBox() { return pmLastMessageBox(); }

}  // namespace gui
