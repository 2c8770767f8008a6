#pragma once
// Helpers for tests that drive windows through real input: keys and clicks go through Qt
// into the focused control, so the whole road from a key to a window procedure is covered.
// Include "gui/support/gui_test_main.h" once per test executable for main(); include this
// header wherever the helpers are needed.
#include "pm/pm_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace gui {

constexpr int waitLimit = 10000;  // milliseconds; only a hang reaches it

// Runs Qt's loop until the condition holds; false if it never did.
inline bool waitFor(const std::function<bool()> &condition) {
  return QTest::qWaitFor(condition, waitLimit);
}

// ---- Input -----------------------------------------------------------------------------

// Keys go where a user's would: to an open popup menu, else to the control with the focus.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *target = QApplication::activePopupWidget();
  if (target == nullptr) target = QApplication::focusWidget();
  if (target == nullptr) {
    ADD_FAILURE() << "no control has the focus";
    return;
  }
  QTest::keyClick(target, key, modifiers);
}

// The keypad's Enter key (VK_ENTER), as opposed to the main Enter key (Qt::Key_Return).
inline void pressKeypadEnter() { press(Qt::Key_Enter, Qt::KeypadModifier); }

// Types the characters of a text into the focused control, one key each; characters beyond
// ASCII too, as a keyboard layout that has them would.
inline void type(const QString &text) {
  for (const QChar c : text) {
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr) {
      ADD_FAILURE() << "no control has the focus";
      return;
    }
    const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(static_cast<char>(c.unicode()))
                        : c.toUpper().unicode() <= 0xFF
                            ? static_cast<Qt::Key>(c.toUpper().unicode())
                            : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, focus, key, QString(c), Qt::NoModifier);
  }
}

// Replaces the focused field's text by typing: select all, then the new text.
inline void retype(const QString &text) {
  press(Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    press(Qt::Key_Delete);
  else
    type(text);
}

// Pastes through the clipboard and Ctrl+V, as a user would.
inline void paste(const QString &text) {
  QApplication::clipboard()->setText(text);
  press(Qt::Key_V, Qt::ControlModifier);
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
  if (twice)
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
  else
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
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

// Opens a menu of the menu bar by its mnemonic, as a user would with Alt; the menu once it
// is up, or nullptr.
inline QMenu *openMenu(Qt::Key mnemonic) {
  press(mnemonic, Qt::AltModifier);
  waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; });
  return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// ---- What is shown ---------------------------------------------------------------------

inline std::string textOf(HWND window) {
  char text[256] = "";
  WinQueryWindowText(window, sizeof text, text);
  return text;
}

// Checks where a control sits: at (x, y) from its client's lower left, as the program places
// it. Qt counts from the top, so the control's top is at the client's height - y - height.
inline void expectAt(HWND control, LONG x, LONG y, LONG width, LONG height) {
  RECTL client{};
  WinQueryWindowRect(WinQueryWindow(control, QW_PARENT), &client);
  EXPECT_EQ(QRect(int(x), int(client.yTop - y - height), int(width), int(height)),
            pmWidgetOf(control)->geometry());
}

// The window that holds the keyboard focus, or 0.
inline HWND focusWindow() { return WinQueryFocus(HWND_DESKTOP); }

// The visible top-level window with that title, or nullptr.
inline QWidget *visibleWindow(const QString &title) {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == title && !qobject_cast<QMenu *>(widget))
      return widget;
  return nullptr;
}

// The message box that is up, or nullptr.
inline QMessageBox *openMessageBox() {
  QMessageBox *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  return box != nullptr && box->isVisible() ? box : nullptr;
}

// True once the window with that title is up and takes keys: it is the active window, one of
// its controls has the focus and no message box is over it (the focus may not have left the
// window for the box yet).
inline bool windowUp(const QString &title) {
  QWidget *window = visibleWindow(title);
  QWidget *focus = QApplication::focusWidget();
  return window != nullptr && QApplication::activeWindow() == window && focus != nullptr &&
         window->isAncestorOf(focus) && openMessageBox() == nullptr;
}

// The window up and staying up: activations that the platform still had queued (the menu that
// opened the window giving the activation back to the main window, say) are delivered first,
// so that they cannot move the focus away in the middle of the steps.
inline std::function<bool()> whenUp(const QString &title) {
  return [title] {
    if (!windowUp(title)) return false;
    QCoreApplication::processEvents();
    return windowUp(title);
  };
}

// ---- Running the program's loops -------------------------------------------------------

// Runs a step as soon as Qt processes events again: inside the nested loop of a modal
// window, or inside a message box, that the code under test is about to start.
inline void afterIdle(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

// Runs steps once the condition holds, from whatever loop is running then (the main loop, a
// modal window's or a message box's). The timer lives until it has run or the owner goes.
inline QTimer *when(QObject *owner, std::function<bool()> condition, std::function<void()> steps) {
  auto *timer = new QTimer(owner);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, condition, steps] {
    if (!condition()) return;
    timer->stop();
    timer->deleteLater();
    steps();
  });
  timer->start();
  return timer;
}

// One step of a scenario: what it waits for, then what it does.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

inline bool always() { return true; }

// Runs the steps in order, each from whatever loop runs once its condition holds. Between
// steps control goes back to that loop, so that queued messages (timers, repaints) move; a
// step may open a modal window, and the next step then runs inside it.
inline void runSteps(QObject *owner, std::vector<Step> steps, size_t from = 0) {
  if (from == steps.size()) return;
  const Step step = steps[from];
  when(owner, step.ready, [owner, steps, from, step] {
    runSteps(owner, steps, from + 1);
    step.act();
  });
}

// Fetches and dispatches messages, as the program's loop does, until done() holds or the
// time runs out (false then). A WM_QUIT taken out is posted again and ends the wait.
inline bool dispatchUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  // A message at the deadline ends a wait in which nothing else arrives.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout,
                   [] { WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID); });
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
// A box is answered on the box itself, by a key sent to it or a click on its button, never
// through the focus: under load the focus may not have reached the box yet.

// Runs an action on the next message box once it shows (the call that opens it blocks, so
// set this up first). A later call replaces a wait whose box never showed.
inline void whenMessageBoxShows(std::function<void(QMessageBox *)> action) {
  static QPointer<QTimer> waiting;
  if (waiting) {
    waiting->stop();
    waiting->deleteLater();
  }
  waiting = when(
      qApp, [] { return openMessageBox() != nullptr; }, [action] { action(openMessageBox()); });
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

// What the message boxes showed while answered by answerBoxes, and how many there were.
struct BoxSeen {
  int count = 0;
  std::vector<std::string> texts;  // every box's text, in order
  std::string title;               // the last box's
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QRect geometry;  // the last box's outer frame, where it showed
  QObject answering;  // the boxes are answered while this lives
};

// Answers every message box with that button (OK where it has none) while seen lives, and
// notes what the last one showed and what they all said.
inline void answerBoxes(QMessageBox::StandardButton answer, BoxSeen *seen) {
  auto *timer = new QTimer(&seen->answering);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [answer, seen] {
    QMessageBox *box = openMessageBox();
    if (box == nullptr) return;
    seen->count++;
    seen->title = box->windowTitle().toStdString();
    seen->text = box->text().toStdString();
    seen->texts.push_back(seen->text);
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    seen->defaultButton = box->standardButton(box->defaultButton());
    seen->geometry = box->frameGeometry();
    QAbstractButton *button = box->button(answer);
    if (button == nullptr) button = box->button(QMessageBox::Ok);
    if (button != nullptr) button->click();
  });
  timer->start();
}

// Title, text and style of the last message box, and its answer once it closed.
inline const PmMessageBoxRecord &lastMessageBox() { return pmLastMessageBox(); }

}  // namespace gui
