#pragma once
// Shared by the tests of the program's shell, the modal runner and the code window: a main
// window on an entry file in a fresh directory, built by the same steps that start-up runs,
// and real key presses into whatever control has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "pm/pm.h"
#include "pm/pm_qt.h"
#include "gui/support/entry_directory.h"
#include "gui/support/gui_test.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "ui/clock.h"
#include "ui/modal.h"
#include "vault/master_key.h"

namespace apptest {

constexpr int waitLimit = 10000;  // milliseconds; only a hang reaches it

inline bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitLimit); }

// Keys go where a user's would: to an open popup menu, else to the focused control.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget *target = QApplication::activePopupWidget();
  if (target == nullptr) target = QApplication::focusWidget();
  ASSERT_NE(nullptr, target) << "no control has the focus";
  QTest::keyClick(target, key, modifiers);
}

inline std::string textOf(HWND window) {
  char text[256] = "";
  WinQueryWindowText(window, sizeof text, text);
  return text;
}

// The visible top-level window with that title, or nullptr.
inline QWidget *visibleWindow(const QString &title) {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == title && !qobject_cast<QMenu *>(widget)) return widget;
  return nullptr;
}

inline QMessageBox *openMessageBox() {
  QMessageBox *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  return box != nullptr && box->isVisible() ? box : nullptr;
}

// Runs steps once the condition holds, from whatever loop is running then (the main loop, a
// modal window's or a message box's). Lives until it has run or the owner goes.
inline void when(QObject *owner, std::function<bool()> condition, std::function<void()> steps) {
  auto *timer = new QTimer(owner);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, condition, steps] {
    if (!condition()) return;
    timer->stop();
    timer->deleteLater();
    steps();
  });
  timer->start();
}

// One step of a scenario: what it waits for, then what it does.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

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

inline bool always() { return true; }

// Turns a scenario stuck in a modal window into a failure instead of a hang: after the wait
// limit, any message box and the windows with those titles are closed.
inline void closeWindowsAfterWaitLimit(QObject *owner, const QStringList &titles) {
  QTimer::singleShot(waitLimit, owner, [titles] {
    QWidget *focus = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    ADD_FAILURE() << "the scenario got stuck; closing its windows (focus in "
                  << (focus != nullptr ? focus->window()->windowTitle().toStdString() : "none") << ", active "
                  << (active != nullptr ? active->windowTitle().toStdString() : "none") << ")";
    if (QWidget *box = QApplication::activeModalWidget()) box->close();
    for (const QString &title : titles)
      if (QWidget *window = visibleWindow(title)) window->close();
  });
}

// The client of the modal window that is up: the parent of the control with the focus.
inline HWND modalClient() { return WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT); }

inline std::vector<std::string> listItems() {
  std::vector<std::string> items;
  const int n = int(LONGFROMMR(WinSendMsg(listWindow, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
  for (int i = 0; i < n; i++) {
    char text[64] = "";
    WinSendMsg(listWindow, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof text), MPFROMP(text));
    items.push_back(text);
  }
  return items;
}

// A fresh directory with totp.txt in it, named by dataFilePath.
class EntryFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = gui::freshEntryDirectory("kavrin-app");
    ASSERT_FALSE(dir.empty());
    clearTestClock();
  }

  void TearDown() override {
    clearTestClock();
    gui::removeEntryDirectory(dir);
  }

  void write(const std::string &content) const {
    std::ofstream out(dir + "/totp.txt", std::ios::binary | std::ios::trunc);
    out << content;
  }

  std::string dir;
};

// The main window as start-up makes it, once per test program; each test loads its own file.
class MainWindowTest : public EntryFileTest {
protected:
  static inline HWND frame = NULLHANDLE;
  static inline HWND client = NULLHANDLE;

  void SetUp() override {
    EntryFileTest::SetUp();
    if (frame == NULLHANDLE) {
      const HAB anchor = WinInitialize(0);
      WinCreateMsgQueue(anchor, 0);
      registerWindowClasses(anchor);
      frame = createMainWindow(&client);
      ASSERT_NE(NULLHANDLE, frame);
      buildMenu(frame);
      showMainWindow(frame);
    }
    load("");
    WinSetActiveWindow(HWND_DESKTOP, frame);
    WinSetFocus(HWND_DESKTOP, listWindow);
    ASSERT_TRUE(waitFor([] { return QApplication::focusWidget() == pmWidgetOf(listWindow); }));
  }

  // The file as given, loaded and listed with the item at index selected.
  void load(const std::string &content, int index = 0) {
    write(content);
    loadEntries();
    refillList(client, index);
  }
};

}  // namespace apptest
