// The window program and kavrin-cli on one entry file, one after the other: neither loses the
// other's change, and the window's F5 shows what the terminal did.
#include <cstdio>
#include <cstdlib>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "ui/entry_editor.h"

using namespace gui;

namespace {
class CliInterleaveTest : public MainWindowTest {
 public:
  // kavrin-cli on the test's file, input on its standard input; its exit status.
  int cli(const std::string &arguments, const std::string &input = "") const {
    const std::string command =
        std::string(KAVRIN_CLI) + " -f '" + path("totp.txt") + "' " + arguments + " >/dev/null";
    FILE *pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) return -1;
    fputs(input.c_str(), pipe);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void edit(Qt::Key key, const char *title, std::function<void(HWND editor)> steps) {
    whileWindowOpen(title, steps, [key] { press(key); });
  }
};

TEST_F(CliInterleaveTest, EachSeesAndKeepsTheOthersChanges) {
  load("# shared\nalpha:JBSWY3DPEHPK3PXP\n");
  edit(Qt::Key_Insert, "New entry", [](HWND) {
    type("window");
    press(Qt::Key_Tab);
    type("MZXW6YTBOI");
    press(Qt::Key_Return);
  });
  ASSERT_EQ("# shared\r\nalpha:JBSWY3DPEHPK3PXP\r\nwindow:MZXW6YTBOI\r\n", read());

  ASSERT_EQ(0, cli("add --name terminal", "GEZDGNBVGY3TQOJQ\n"));
  ASSERT_EQ(0, cli("rename alpha omega"));
  // The window's list is now out of date; F5 reads the file again.
  EXPECT_EQ((std::vector<std::string>{"alpha", "window"}), listItems());
  press(Qt::Key_F5);
  ASSERT_EQ((std::vector<std::string>{"omega", "window", "terminal"}), listItems());

  WinSendMsg(listWindow, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
  edit(Qt::Key_F2, "Edit entry", [](HWND) {
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    retype("8");
    press(Qt::Key_Return);
  });
  EXPECT_EQ("# shared\r\nomega:JBSWY3DPEHPK3PXP\r\nwindow:MZXW6YTBOI\r\n"
            "terminal:GEZDGNBVGY3TQOJQ;SHA1,8,30\r\n",
            read());

  // And back: the terminal removes what the window added, and the window's F5 shows it.
  ASSERT_EQ(0, cli("remove --yes window"));
  press(Qt::Key_F5);
  EXPECT_EQ((std::vector<std::string>{"omega", "terminal"}), listItems());
  EXPECT_EQ("# shared\r\nomega:JBSWY3DPEHPK3PXP\r\nterminal:GEZDGNBVGY3TQOJQ;SHA1,8,30\r\n",
            read());
}
}  // namespace
