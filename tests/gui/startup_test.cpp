// Start-up and shutdown: the path from the command line, the order of the steps, the loop
// that ends on Quit or on closing the window, and the master key wiped at the end.
#include "gui/app_window_support.h"
#include "gui/support/gui_test_main.h"

using namespace apptest;

namespace {

constexpr char twoEntries[] = "second:GEZDGNBVGY3TQOJQ\r\nfirst:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\r\n";
// A key-derivation header (few iterations, to stay quick) asks for the master password.
constexpr char lockedFile[] = "#KDF 1000 AAAAAAAAAAAAAAAAAAAAAAAAAA\r\nplain:GEZDGNBVGY3TQOJQ\r\n";

bool mainWindowReady() {
  QWidget *window = visibleWindow("KAVRIN");
  return window != nullptr && QApplication::focusWidget() != nullptr && window->isAncestorOf(QApplication::focusWidget());
}

HWND mainFrame() { return pmHandleOf(visibleWindow("KAVRIN")); }

bool keyIsZero() {
  for (uint8_t byte : keyState.masterKey)
    if (byte != 0) return false;
  return true;
}

// The program as main runs it, on the test's file.
int runOn(const std::string &path) {
  std::string name = "kavrin";
  std::string argument = path;
  char *argv[] = {name.data(), argument.data(), nullptr};
  return runProgram(2, argv);
}

}  // namespace

TEST(DataFilePath, ComesFromTheFirstArgumentCutTo259Characters) {
  const std::string longPath(300, 'p');
  const struct { std::vector<std::string> arguments; std::string path; } cases[] = {
      {{"kavrin"}, "totp.txt"},
      {{"kavrin", "accounts.txt"}, "accounts.txt"},
      {{"kavrin", "first.txt", "second.txt"}, "first.txt"},
      {{"kavrin", longPath}, longPath.substr(0, 259)},
      {{"kavrin", longPath.substr(0, 259)}, longPath.substr(0, 259)},
  };
  for (const auto &c : cases) {
    strcpy(dataFilePath, "totp.txt");
    std::vector<std::string> arguments = c.arguments;
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    takeDataFilePath(int(arguments.size()), argv.data());
    EXPECT_EQ(std::string(dataFilePath), c.path) << arguments.size() << " arguments";
  }
}

// The window is up, titled "TOTP" and empty, before the file is unlocked and loaded.
TEST_F(EntryFileTest, StepsShowTheWindowBeforeLoading) {
  write(twoEntries);
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  registerWindowClasses(anchor);
  HWND client = NULLHANDLE;
  const HWND frame = createMainWindow(&client);
  ASSERT_NE(frame, NULLHANDLE);
  EXPECT_FALSE(WinIsWindowVisible(frame)) << "created hidden";
  EXPECT_EQ(textOf(frame), "TOTP");
  buildMenu(frame);
  showMainWindow(frame);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  SWP position{};
  WinQueryWindowPos(frame, &position);
  EXPECT_EQ((std::vector<LONG>{position.x, position.y, position.cx, position.cy}), (std::vector<LONG>{100, 100, 320, 250}));
  EXPECT_EQ(textOf(frame), "TOTP");
  EXPECT_TRUE(listItems().empty());
  EXPECT_TRUE(waitFor([] { return WinQueryFocus(HWND_DESKTOP) == listWindow; }));

  unlockAndLoad(client);
  EXPECT_EQ(textOf(frame), "KAVRIN");
  EXPECT_EQ(listItems(), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(selectedIndex(), 0);

  WinDestroyWindow(frame);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}

// Both ways out end the loop; the program answers 0 and leaves the key zeroed.
TEST_F(EntryFileTest, QuitAndClosingEndTheProgramWithTheKeyWiped) {
  const struct { const char *way; std::function<void()> leave; } cases[] = {
      {"File Quit", [] {
         press(Qt::Key_F, Qt::AltModifier);
         ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
         press(Qt::Key_Q);
       }},
      {"close", [] { pmWidgetOf(mainFrame())->close(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    write(twoEntries);
    memset(keyState.masterKey, 0xA5, sizeof keyState.masterKey);
    QObject owner;
    closeWindowsAfterWaitLimit(&owner, {"KAVRIN"});
    bool ran = false;
    runSteps(&owner, {{mainWindowReady, [&] {
      EXPECT_EQ(listItems(), (std::vector<std::string>{"second", "first"}));
      EXPECT_EQ(selectedIndex(), 0);
      ran = true;
      c.leave();
    }}});
    EXPECT_EQ(runOn(dataFilePath), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(keyIsZero());
  }
}

// Cancelling the password ends the program before anything is loaded.
TEST_F(EntryFileTest, CancelledPasswordEndsTheProgramUnloaded) {
  write(lockedFile);
  QObject owner;
  closeWindowsAfterWaitLimit(&owner, {"Master password", "KAVRIN", "TOTP"});
  bool asked = false;
  runSteps(&owner, {{[] { return visibleWindow("Master password") != nullptr && QApplication::focusWidget() != nullptr; }, [&] {
    asked = true;
    const QWidget *main = visibleWindow("TOTP");
    ASSERT_NE(main, nullptr) << "the main window is up, titled TOTP, while the password is asked";
    EXPECT_TRUE(listItems().empty());
    press(Qt::Key_Escape);
  }}});
  EXPECT_EQ(runOn(dataFilePath), 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(entryTable.count, 0);
  EXPECT_TRUE(keyIsZero());
}

TEST_F(EntryFileTest, KeyDerivedFromThePasswordIsWipedAtTheEnd) {
  write(lockedFile);
  QObject owner;
  closeWindowsAfterWaitLimit(&owner, {"Master password", "KAVRIN", "TOTP"});
  bool unlocked = false;
  runSteps(&owner, {
      {[] { return visibleWindow("Master password") != nullptr && QApplication::focusWidget() != nullptr; }, [] {
         QTest::keyClicks(QApplication::focusWidget(), "secret");
         press(Qt::Key_Return);
       }},
      {mainWindowReady, [&] {
         unlocked = keyState.encryptionEnabled == 1 && !keyIsZero();
         EXPECT_EQ(listItems(), std::vector<std::string>{"plain"});
         WinPostMsg(pmHandleOf(QApplication::focusWidget()), WM_QUIT, MPVOID, MPVOID);
       }},
  });
  EXPECT_EQ(runOn(dataFilePath), 0);
  EXPECT_TRUE(unlocked);
  EXPECT_TRUE(keyIsZero());
}
