#pragma once
// Shared by the tests of the entry editor and the entry commands: a main window on an entry
// file in a fresh directory, real key presses into the focused control, and the windows and
// message boxes that open while a command waits for the user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "gui/support/entry_directory.h"
#include "app/startup.h"
#include "pm/pm.h"
#include "pm/pm_qt.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "ui/entry_editor.h"
#include "ui/modal.h"
#include "vault/master_key.h"

namespace entrytest {

constexpr int waitLimit = 10000;  // milliseconds; generous, only a hang reaches it

// What a message box showed, and how many were shown.
struct BoxSeen {
  int count = 0;
  std::vector<std::string> texts;  // every box's text, in order
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QPointer<QTimer> waiting;  // answers the boxes while this lives
  ~BoxSeen() {
    if (waiting) delete waiting.data();
  }
};

inline std::string bytes(const QString &text) { return text.toStdString(); }

inline QWidget *focusWidget() { return QApplication::focusWidget(); }

// Keys go to whatever control has the focus, as a user's would.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *target = focusWidget();
  ASSERT_NE(nullptr, target) << "no control has the focus";
  QTest::keyClick(target, key, modifiers);
}

inline void type(const QString &text) {
  QWidget *target = focusWidget();
  ASSERT_NE(nullptr, target) << "no control has the focus";
  QTest::keyClicks(target, text);
}

// Replaces the focused field's text by typing: select all, then the new text.
inline void retype(const QString &text) {
  press(Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    press(Qt::Key_Delete);
  else
    type(text);
}

// Pasting through the clipboard and Ctrl+V, as a user would paste.
inline void paste(const QString &text) {
  QApplication::clipboard()->setText(text);
  press(Qt::Key_V, Qt::ControlModifier);
}

inline std::string textOf(HWND window) {
  char text[256] = "";
  WinQueryWindowText(window, sizeof text, text);
  return text;
}

inline QWidget *widgetOf(HWND window) { return pmWidgetOf(window); }

// The top-level window with that title that is up now, or nullptr.
inline QWidget *visibleWindow(const QString &title) {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  return nullptr;
}

// Runs steps once a condition holds, inside whatever loop then runs (a modal window's or a
// message box's). One shot: the timer goes away after it; the caller may stop it earlier.
inline QPointer<QTimer> when(std::function<bool()> condition, std::function<void()> steps) {
  auto *timer = new QTimer;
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

inline QMessageBox *openMessageBox() {
  return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// Answers every message box with that button (OK where it has none) while seen lives, and
// notes what the last one showed and what they all said.
inline void answerBoxes(QMessageBox::StandardButton answer, BoxSeen *seen) {
  auto *timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [answer, seen] {
    QMessageBox *box = openMessageBox();
    if (box == nullptr || !box->isVisible()) return;
    seen->count++;
    seen->title = bytes(box->windowTitle());
    seen->text = bytes(box->text());
    seen->texts.push_back(seen->text);
    seen->icon = box->icon();
    seen->buttons = box->standardButtons();
    seen->defaultButton = box->standardButton(box->defaultButton());
    QAbstractButton *button = box->button(answer);
    if (button == nullptr) button = box->button(QMessageBox::Ok);
    if (button != nullptr) button->click();
  });
  timer->start();
  seen->waiting = timer;
}

inline bool waitFor(std::function<bool()> condition) { return QTest::qWaitFor(condition, waitLimit); }

// A main window on totp.txt in a fresh directory; tests start from a file they write.
class EntryWindowTest : public ::testing::Test {
public:
  static inline HWND frame = NULLHANDLE;
  static inline HWND client = NULLHANDLE;

  void SetUp() override {
    dir = gui::freshEntryDirectory("kavrin-entry");
    ASSERT_FALSE(dir.empty());
    if (frame == NULLHANDLE) {
      registerWindowClasses(WinInitialize(0));
      frame = createMainWindow(&client);
      ASSERT_NE(NULLHANDLE, frame);
      showMainWindow(frame);
    }
    loadEntries();
    refillList(client, 0);
    WinSetActiveWindow(HWND_DESKTOP, frame);
    WinSetFocus(HWND_DESKTOP, listWindow);
    ASSERT_TRUE(waitFor([] { return focusWidget() == widgetOf(listWindow); }));
  }

  void TearDown() override { gui::removeEntryDirectory(dir); }

  std::string path(const std::string &name) const { return dir + "/" + name; }

  void write(const std::string &content) const {
    std::ofstream out(path("totp.txt"), std::ios::binary | std::ios::trunc);
    out << content;
  }

  std::string read() const {
    std::ifstream in(path("totp.txt"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The file as given, loaded and listed with the item at index selected.
  void load(const std::string &content, int index = 0) {
    write(content);
    loadEntries();
    refillList(client, index);
  }

  std::vector<std::string> listItems() const {
    std::vector<std::string> items;
    int n = int(LONGFROMMR(WinSendMsg(listWindow, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    for (int i = 0; i < n; i++) {
      char text[64] = "";
      WinSendMsg(listWindow, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof text), MPFROMP(text));
      items.push_back(text);
    }
    return items;
  }

  std::string dir;
};

// The editor's client while it is up: the parent of the field that has the focus.
inline HWND editorClient() { return WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT); }

inline HWND editorControl(ULONG id) { return WinWindowFromID(editorClient(), id); }

}  // namespace entrytest

namespace entrytest {

// True once the window with that title is up and one of its controls has the focus.
inline bool windowFocused(const QString &title) {
  QWidget *window = visibleWindow(title);
  QWidget *focus = focusWidget();
  return window != nullptr && focus != nullptr && window->isAncestorOf(focus);
}

// Runs steps in the window with that title as soon as it is up. start() then opens it (and
// returns once it has closed: the window is modal). A window that the steps leave open is
// closed after a while, so that a failing test ends instead of hanging.
inline void whileWindowOpen(const QString &title, std::function<void(HWND client)> steps,
                            std::function<void()> start) {
  bool ran = false;
  QObject guard;
  QPointer<QTimer> waiting = when([title] { return windowFocused(title); },
                                  [&ran, steps] {
                                    steps(editorClient());
                                    ran = true;
                                  });
  QTimer::singleShot(6 * waitLimit, &guard, [] {
    ADD_FAILURE() << "the window was left open";
    if (QWidget *box = QApplication::activeModalWidget()) box->close();
    modalDone = true;
    WinPostMsg(WinQueryFocus(HWND_DESKTOP), WM_NULL, MPVOID, MPVOID);
  });
  start();
  // The key may also have been queued rather than handled at once.
  waitFor([&ran, title] { return ran && visibleWindow(title) == nullptr; });
  if (waiting) delete waiting.data();  // it never found the window
  EXPECT_TRUE(ran) << "the window never opened: " << title.toStdString();
}

}  // namespace entrytest
