#pragma once
// The program's main window for tests: built by the same steps that start-up runs, on an
// entry file in a fresh directory, with the helpers that drive the modal windows it opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "commands/unlock.h"
#include "core/store_test_support.h"
#include "gui/support/gui_test.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/kdf_header.h"
#include "store/load.h"
#include "ui/clock.h"
#include "ui/entry_editor.h"
#include "ui/modal.h"
#include "vault/master_key.h"

namespace gui {

inline bool allZero(const void *bytes, size_t length) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < length; i++)
    if (p[i] != 0) return false;
  return true;
}

// The rows of a list box, in order.
inline std::vector<std::string> itemsOf(HWND list) {
  std::vector<std::string> items;
  const int n = int(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
  for (int i = 0; i < n; i++) {
    char text[256] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof text), MPFROMP(text));
    items.push_back(text);
  }
  return items;
}

// The names in the main window's list, in order.
inline std::vector<std::string> listItems() { return itemsOf(listWindow); }

// A file of entries with those names, all with the same secret.
inline std::string entriesNamed(const std::vector<std::string> &names) {
  std::string file;
  for (const std::string &name : names) file += name + ":GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\r\n";
  return file;
}

// The client of the modal window that is up: the parent of the control with the focus.
inline HWND modalClient() { return WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT); }

inline HWND control(ULONG id) { return WinWindowFromID(modalClient(), id); }

// The id of the control that has the focus; 0 when none has it, or when a window is given
// and the control is not one of its own.
inline ULONG focusedId(HWND window = NULLHANDLE) {
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (focus == NULLHANDLE) return 0;
  if (window != NULLHANDLE && WinQueryWindow(focus, QW_PARENT) != window) return 0;
  return WinQueryWindowUShort(focus, QWS_ID);
}

// Tab until the control with that id (of that window, when given) has the focus: at most once
// round the window with the most controls, the entry editor.
inline void tabTo(ULONG id, HWND window = NULLHANDLE) {
  for (int i = 0; i < editorControlCount && focusedId(window) != id; i++) press(Qt::Key_Tab);
  ASSERT_EQ(id, focusedId(window));
}

// The main window once a file is loaded (the load titles it "KAVRIN", with its status after
// that if any), with the focus in it and no message box over it.
inline bool mainWindowReady() {
  QWidget *window = pmWidgetOf(pmFrameOf(listWindow));
  QWidget *focus = QApplication::focusWidget();
  return window != nullptr && window->isVisible() && window->windowTitle().startsWith("KAVRIN") &&
         focus != nullptr && window->isAncestorOf(focus) && openMessageBox() == nullptr;
}

// Closes every window with that title that opens while it lives, as its title bar's close
// button would, counting them.
struct WindowCloser {
  QObject owner;
  QString title;
  int seen = 0;
  explicit WindowCloser(const QString &t) : title(t) { arm(); }
  void arm() {
    when(
        &owner, [this] { return visibleWindow(title) != nullptr; },
        [this] {
          seen++;
          visibleWindow(title)->close();
          arm();
        });
  }
};

// Turns a scenario stuck in a modal window into a failure instead of a hang: after that time
// it fails, saying where the focus is, closes any message box and the windows with those
// titles, and ends the modal window's loop.
inline void endIfStuck(QObject *owner, const QStringList &titles = {},
                       int milliseconds = waitLimit) {
  QTimer::singleShot(milliseconds, owner, [titles] {
    QWidget *focus = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    ADD_FAILURE() << "the scenario got stuck; closing its windows (focus in "
                  << (focus != nullptr ? focus->window()->windowTitle().toStdString() : "none")
                  << ", active "
                  << (active != nullptr ? active->windowTitle().toStdString() : "none") << ")";
    if (QWidget *box = QApplication::activeModalWidget()) box->close();
    for (const QString &title : titles)
      if (QWidget *window = visibleWindow(title)) window->close();
    modalDone = true;
    WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID);
  });
}

// Steps that run inside the loops that start() enters (modal windows, message boxes, the
// program's own); start() returns once it is over.
inline void runWhile(std::vector<Step> steps, const std::function<void()> &start) {
  QObject owner;
  endIfStuck(&owner, {}, 6 * waitLimit);
  const size_t n = steps.size();
  size_t done = 0;
  for (Step &step : steps) {
    step.act = [act = step.act, &done] {
      act();
      done++;
    };
  }
  runSteps(&owner, steps);
  start();
  EXPECT_TRUE(waitFor([&done, n] { return done == n; }))
      << "ran " << done << " of " << n << " steps";
}

// Runs steps in the modal window with that title as soon as it is up; start() opens it (and
// returns once it has closed). The steps get the window's client.
inline void whileWindowOpen(const QString &title, std::function<void(HWND client)> steps,
                            const std::function<void()> &start) {
  runWhile({{whenUp(title), [steps] { steps(modalClient()); }}}, start);
  // The key may also have been queued rather than handled at once.
  waitFor([title] { return visibleWindow(title) == nullptr; });
}

// A fresh directory with totp.txt in it, named by dataFilePath (see StoreTest); the entry
// table, the status text and the key state start empty, and the clock is the system's, as is
// whether it is synchronised once a test that replaced clockSynchronised is over.
class EntryFileTest : public storetest::StoreTest {
 public:  // the helpers are used from case tables too
  void SetUp() override {
    StoreTest::SetUp();
    clearTestClock();
  }

  void TearDown() override {
    clearTestClock();
    clockSynchronised = kernelClockSynchronised;
    keyState = {};
    StoreTest::TearDown();
  }

  using StoreTest::read;
  using StoreTest::write;
  void write(const std::string &content) const { write("totp.txt", content); }
  std::string read() const { return read("totp.txt"); }
};

// The main window as start-up makes it, once per test program, with the focus in its list;
// each test loads its own file.
class MainWindowTest : public EntryFileTest {
 public:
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
    clearFilter();  // a filter typed in an earlier test would hide names
    layoutClient(client);
    load("");
    focusList();
  }

  // The file as given, loaded and listed with the item at index selected.
  void load(const std::string &content, int index = 0) {
    write(content);
    loadEntries();
    refillList(client, index);
  }

  // A file under a master password as start-up leaves it once the password was given: its
  // header read, the key derived, the file loaded and listed with the item at index selected.
  void unlocked(const std::string &file, const char *password, int index = 0) {
    write(file);
    ASSERT_TRUE(readKdfHeader());
    deriveMasterKey(password);
    load(file, index);
  }

  // As each test starts: the main window active and the focus in its list.
  void focusList() {
    WinSetActiveWindow(HWND_DESKTOP, frame);
    WinSetFocus(HWND_DESKTOP, listWindow);
    ASSERT_TRUE(waitFor([] { return QApplication::focusWidget() == pmWidgetOf(listWindow); }));
  }
};

}  // namespace gui
