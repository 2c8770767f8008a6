// Start-up and shutdown: the options and the path from the command line, the order of the
// steps, the loop that ends on Quit or on closing the window, and the master key and the
// copied code gone at the end.
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <fstream>

#include "app/command_line.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"

using namespace gui;

namespace {

constexpr char twoEntries[] =
    "second:GEZDGNBVGY3TQOJQ\r\nfirst:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\r\n";
// A key-derivation header (few iterations, to stay quick) asks for the master password.
constexpr char lockedFile[] = "#KDF 1000 AAAAAAAAAAAAAAAAAAAAAAAAAA\r\nplain:GEZDGNBVGY3TQOJQ\r\n";

HWND mainFrame() { return pmHandleOf(visibleWindow("KAVRIN")); }

// The program as main runs it, on the test's file.
int runOn(const std::string &path) {
  std::string name = "kavrin";
  std::string argument = path;
  char *argv[] = {name.data(), argument.data(), nullptr};
  return runProgram(2, argv);
}

}  // namespace

TEST(DataFilePath, ComesFromTheFirstArgumentAndIsNeverCut) {
  const std::string longPath(300, 'p');
  const struct {
    std::vector<std::string> arguments;
    std::string path;
    bool tooLong;
  } cases[] = {
      {{"kavrin"}, "totp.txt", false},
      {{"kavrin", "accounts.txt"}, "accounts.txt", false},
      {{"kavrin", "first.txt", "second.txt"}, "first.txt", false},
      {{"kavrin", longPath.substr(0, 259)}, longPath.substr(0, 259), false},
      {{"kavrin", longPath.substr(0, 260)}, longPath.substr(0, 259), true},
      {{"kavrin", longPath}, longPath.substr(0, 259), true},
      {{"kavrin", "--", "-file"}, "-file", false},
      {{"kavrin", "./-file"}, "./-file", false},
      {{"kavrin", "--", "--", "x"}, "--", false},
  };
  for (const auto &c : cases) {
    strcpy(dataFilePath, "totp.txt");
    dataFilePathTooLong = false;
    std::vector<std::string> arguments = c.arguments;
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    takeDataFilePath(int(arguments.size()), argv.data());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(dataFilePath), c.path) << arguments.size() << " arguments";
    EXPECT_EQ(dataFilePathTooLong, c.tooLong);
    if (c.tooLong)
      EXPECT_EQ(said, "kavrin: Cannot open " + arguments[1] +
                          ": the path is longer than 259 characters.\n");
    else
      EXPECT_EQ(said, "");
  }
  dataFilePathTooLong = false;
}

// --help and --version answer without a window; an unknown option is refused; everything
// after "--" is a file's name.
TEST(CommandLine, OptionsAreAnsweredAndUnknownOnesRefused) {
  const struct {
    std::vector<std::string> arguments;
    bool answered;
    int status;
    std::string out, err;  // the start of what is printed on each
  } cases[] = {
      {{"kavrin", "--help"}, true, 0, "Usage: kavrin [FILE]\n", ""},
      {{"kavrin", "totp.txt", "--help"}, true, 0, "Usage: kavrin [FILE]\n", ""},
      {{"kavrin", "--version"}, true, 0, "kavrin 0.1\n", ""},
      {{"kavrin", "--bogus"}, true, 2, "", "kavrin: unknown option --bogus; see kavrin --help\n"},
      {{"kavrin", "-"}, true, 2, "", "kavrin: unknown option -; see kavrin --help\n"},
      {{"kavrin", "-h", "--help"}, true, 2, "", "kavrin: unknown option -h; see kavrin --help\n"},
      {{"kavrin"}, false, -1, "", ""},
      {{"kavrin", "accounts.txt"}, false, -1, "", ""},
      {{"kavrin", "--", "--help"}, false, -1, "", ""},
      {{"kavrin", "./-file"}, false, -1, "", ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> arguments = c.arguments;
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    SCOPED_TRACE(arguments.back());
    int status = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.answered, answerCommandLine(int(arguments.size()), argv.data(), &status));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.out, out.substr(0, c.out.size()));
    EXPECT_EQ(c.out.empty(), out.empty());
    EXPECT_EQ(c.err, err);
  }
}

// The program itself, where no display is to be had: help and version on standard output and
// status 0, an unknown option on standard error and status 2, and no window tried for either.
TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
  const struct {
    const char *argument;
    int status;
    std::string out, err;
  } cases[] = {
      {"--help", 0, "Usage: kavrin [FILE]\n", ""},
      {"--version", 0, "kavrin 0.1\n", ""},
      {"--bogus", 2, "", "kavrin: unknown option --bogus; see kavrin --help\n"},
  };
  char errorFile[] = "/tmp/kavrin-stderr-XXXXXX";
  const int fd = mkstemp(errorFile);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
                                KAVRIN_PROGRAM + " " + c.argument + " 2>" + errorFile;
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(c.status, WEXITSTATUS(status));
    EXPECT_EQ(c.out, out.substr(0, c.out.size()));
    std::ifstream in(errorFile);
    EXPECT_EQ(c.err, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  unlink(errorFile);
}

// A path too long to use is never cut to another file's name: the title says it cannot be
// opened, no password is asked even though the file named has a header, and an edit says why
// and writes nothing anywhere.
TEST_F(EntryFileTest, PathTooLongIsRefusedAndNothingIsWritten) {
  const std::string path = storetest::pathOf300Characters(dir);
  { std::ofstream(path, std::ios::binary) << lockedFile; }
  const std::string cut = path.substr(0, 259);
  const QString titled = QString::fromStdString("KAVRIN - Cannot open " + cut.substr(0, 70));
  const auto ready = whenUp(titled);
  QObject owner;
  endIfStuck(&owner, {"Master password", "New entry", titled, "TOTP"});
  std::string title, message;
  runSteps(
      &owner,
      {
          {ready,
           [&] {
             title = textOf(pmHandleOf(visibleWindow(titled)));
             press(Qt::Key_Insert);
           }},
          {whenUp("New entry"),
           [] {
             type("n");
             press(Qt::Key_Tab);
             type("MZXW6YTB");
             press(Qt::Key_Return);
           }},
          {[] { return openMessageBox() != nullptr; },
           [&] {
             message = openMessageBox()->text().toStdString();
             openMessageBox()->button(QMessageBox::Ok)->click();
           }},
          {ready,
           [] { WinPostMsg(pmHandleOf(QApplication::focusWidget()), WM_QUIT, MPVOID, MPVOID); }},
      });
  testing::internal::CaptureStderr();
  EXPECT_EQ(runOn(path), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot open " + path), std::string::npos);
  EXPECT_EQ(title, "KAVRIN - Cannot open " + cut.substr(0, 70));
  EXPECT_EQ(message, "The path of the entry file is longer than 259 characters.");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(cut)));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), lockedFile);
  dataFilePathTooLong = false;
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
  EXPECT_EQ((std::vector<LONG>{position.x, position.y, position.cx, position.cy}),
            (std::vector<LONG>{100, 100, 320, 250}));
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
  const struct {
    const char *way;
    std::function<void()> leave;
  } cases[] = {
      {"File Quit",
       [] {
         ASSERT_NE(nullptr, openMenu(Qt::Key_F));
         press(Qt::Key_Q);
       }},
      {"close", [] { pmWidgetOf(mainFrame())->close(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    write(twoEntries);
    memset(keyState.masterKey, 0xA5, sizeof keyState.masterKey);
    QObject owner;
    endIfStuck(&owner, {"KAVRIN"});
    bool ran = false;
    runSteps(&owner, {{whenUp("KAVRIN"), [&] {
                         EXPECT_EQ(listItems(), (std::vector<std::string>{"second", "first"}));
                         EXPECT_EQ(selectedIndex(), 0);
                         ran = true;
                         c.leave();
                       }}});
    EXPECT_EQ(runOn(dataFilePath), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(allZero(keyState.masterKey, sizeof keyState.masterKey));
  }
}

// The code copied last leaves the clipboard with the program, long before its time is up; a
// text copied after it stays.
TEST_F(EntryFileTest, QuittingTakesTheCopiedCodeOffTheClipboard) {
  const struct {
    const char *what;
    std::function<void()> afterCopy;
    QString left;
  } cases[] = {
      {"the code still there", [] {}, QString()},
      {"another text copied since", [] { QApplication::clipboard()->setText("mine"); }, "mine"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write(twoEntries);
    QApplication::clipboard()->setText("before");
    QObject owner;
    endIfStuck(&owner, {"KAVRIN", "TOTP"});
    QString copied;
    runSteps(&owner, {{whenUp("KAVRIN"), [] { press(Qt::Key_Return); }},
                      {whenUp("TOTP"), [] { press(Qt::Key_Return); }},
                      {[] { return windowUp("KAVRIN"); },
                       [&] {
                         copied = QApplication::clipboard()->text();
                         c.afterCopy();
                         ASSERT_NE(nullptr, openMenu(Qt::Key_F));
                         press(Qt::Key_Q);
                       }}});
    EXPECT_EQ(runOn(dataFilePath), 0);
    EXPECT_EQ(6, copied.size()) << copied.toStdString();
    EXPECT_EQ(c.left, QApplication::clipboard()->text());
  }
}

// Cancelling the password ends the program before anything is loaded.
TEST_F(EntryFileTest, CancelledPasswordEndsTheProgramUnloaded) {
  write(lockedFile);
  QObject owner;
  endIfStuck(&owner, {"Master password", "KAVRIN", "TOTP"});
  bool asked = false;
  runSteps(&owner, {{whenUp("Master password"), [&] {
                       asked = true;
                       const QWidget *main = visibleWindow("TOTP");
                       ASSERT_NE(main, nullptr)
                           << "the main window is up, titled TOTP, while the password is asked";
                       EXPECT_TRUE(listItems().empty());
                       press(Qt::Key_Escape);
                     }}});
  EXPECT_EQ(runOn(dataFilePath), 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(entryTable.count, 0);
  EXPECT_TRUE(allZero(keyState.masterKey, sizeof keyState.masterKey));
}

TEST_F(EntryFileTest, KeyDerivedFromThePasswordIsWipedAtTheEnd) {
  write(lockedFile);
  QObject owner;
  endIfStuck(&owner, {"Master password", "KAVRIN", "TOTP"});
  bool unlocked = false;
  runSteps(&owner, {
                       {whenUp("Master password"),
                        [] {
                          type("secret");
                          press(Qt::Key_Return);
                        }},
                       {whenUp("KAVRIN"),
                        [&] {
                          unlocked = keyState.encryptionEnabled == 1 &&
                                     !allZero(keyState.masterKey, sizeof keyState.masterKey);
                          EXPECT_EQ(listItems(), std::vector<std::string>{"plain"});
                          WinPostMsg(pmHandleOf(QApplication::focusWidget()), WM_QUIT, MPVOID,
                                     MPVOID);
                        }},
                   });
  EXPECT_EQ(runOn(dataFilePath), 0);
  EXPECT_TRUE(unlocked);
  EXPECT_TRUE(allZero(keyState.masterKey, sizeof keyState.masterKey));
}
