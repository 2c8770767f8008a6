// The code window of a Steam account and of an HOTP account, opened by Enter in the list:
// Steam's codes against an implementation written here, HOTP codes against oathtool, and the
// counter's line written before its code shows.
#include <QClipboard>
#include <QListWidget>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "store/rewrite.h"
#include "code_kinds.h"
#include "ui/code_window.h"

using namespace gui;

namespace {

constexpr char key[] = "JBSWY3DPEHPK3PXP";

std::string steamCode(long long at) { return tooltest::pythonSteamCode(key, at); }

std::string hotpCode(int digits, unsigned long long counter) {
  return tooltest::oathtoolHotp(key, digits, counter);
}

// What a screen reader is told: the client's accessible name and description.
std::string spoken() {
  const QWidget *client = pmWidgetOf(modalClient());
  return (client->accessibleName() + " | " + client->accessibleDescription()).toStdString();
}

QString clipboardText() { return QApplication::clipboard()->text(); }

bool synchronised() { return true; }

class AccountCodeTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    clockSynchronised = synchronised;
  }

  // Enter in the list on the selected name, with steps run once its code window has painted;
  // they must close it.
  void openSelected(std::function<void()> steps) {
    runWhile({{[] { return windowUp("TOTP") && codeText[0] != '\0'; }, std::move(steps)}},
             [] { press(Qt::Key_Return); });
    EXPECT_TRUE(waitFor([] { return visibleWindow("TOTP") == nullptr; }));
  }
};

}  // namespace

// Five characters in one group, the next code in the red part, N and Enter copying them: at
// each time as the independent implementation has it. The file is not touched.
TEST_F(AccountCodeTest, ASteamAccountShowsFiveLettersOfItsAlphabet) {
  const std::string file = std::string("first:GEZDGNBVGY3TQOJQ\r\nsteam:") + key + ";STEAM\r\n";
  const struct {
    uint32_t now;
    bool red;
  } cases[] = {{59, true},
               {1111111080, false},
               {1234567890, false},
               {2000000000, false},
               {1111111109, true}};
  load(file, 1);
  setTestClock(cases[0].now);
  std::vector<Step> steps;
  for (const auto &c : cases) {
    const std::string code = steamCode(c.now);
    const std::string next = steamCode(c.now + 30);
    ASSERT_EQ(5u, code.size()) << "python3 gave: " << code;
    steps.push_back({always, [c] { setTestClock(c.now); }});
    steps.push_back({[c] { return windowUp("TOTP") && lastShownTime == c.now; },
                     [c, code, next] {
                       SCOPED_TRACE(c.now);
                       EXPECT_EQ(code, codeText);
                       EXPECT_EQ(c.red ? next : "", nextCodeText);
                       const std::string shown = "steam, code " + code + " | ";
                       EXPECT_EQ(spoken().substr(0, shown.size()), shown) << "one group";
                       if (c.red) {
                         EXPECT_NE(std::string::npos, spoken().find(", next " + next));
                       }
                     }});
  }
  const std::string lastNext = steamCode(1111111110);
  QObject owner;
  endIfStuck(&owner, {"TOTP"});
  steps.push_back({always, [] { press(Qt::Key_N); }});
  runSteps(&owner, steps);
  press(Qt::Key_Return);
  EXPECT_TRUE(waitFor([] { return visibleWindow("TOTP") == nullptr; }));
  EXPECT_EQ(QString::fromStdString(lastNext), clipboardText()) << "N copies the next code";

  setTestClock(1234567890);
  openSelected([] { press(Qt::Key_Return); });
  EXPECT_EQ(QString::fromStdString(steamCode(1234567890)), clipboardText());
  EXPECT_EQ(file, read());
}

// Each opening writes the next counter into the line first, then shows the code of the one
// the line held: two openings show two consecutive counters' codes. The code stays as it is
// (no red, no next code: N does nothing) and Enter copies it; the list keeps the account
// selected and holds the new counter.
TEST_F(AccountCodeTest, AnHotpAccountsCounterIsWrittenBeforeItsCodeShows) {
  const std::string head = "first:GEZDGNBVGY3TQOJQ\r\n";
  const struct {
    const char *options;
    int digits;
    unsigned long long counter;
  } cases[] = {{"SHA1,6,,hotp=17", 6, 17}, {"sha1,8,,HOTP = 0", 8, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.options);
    load(head + "bank:" + key + ";" + c.options + "\r\n", 1);
    for (unsigned long long counter = c.counter; counter < c.counter + 2; counter++) {
      const std::string code = hotpCode(c.digits, counter);
      ASSERT_EQ(size_t(c.digits), code.size()) << "oathtool gave: " << code;
      const std::string written = head + "bank:" + key + ";SHA1," + std::to_string(c.digits) +
                                  ",,hotp=" + std::to_string(counter + 1) + "\r\n";
      const std::string grouped =
          code.substr(0, size_t(c.digits / 2)) + " " + code.substr(size_t(c.digits / 2));
      setTestClock(1111111109);  // the red part of a step, for a code of the clock
      // The clock plays no part: no warning of it either.
      clockSynchronised = [] { return false; };
      openSelected([&] {
        EXPECT_EQ(written, read()) << "the counter is spent before its code shows";
        EXPECT_EQ(code, codeText);
        EXPECT_STREQ("", nextCodeText);
        EXPECT_FALSE(clockWarningShown);
        EXPECT_EQ("bank, code " + grouped + " | counter " + std::to_string(counter), spoken());
        press(Qt::Key_N);
        EXPECT_TRUE(windowUp("TOTP")) << "N closed the window";
        setTestClock(1111111110);
        press(Qt::Key_Return);
      });
      EXPECT_EQ(QString::fromStdString(code), clipboardText());
      EXPECT_EQ(written, read());
      EXPECT_EQ(1, selectedIndex());
      EXPECT_EQ(counter + 1, entryTable.entries[1].counter);
    }
  }
}

// The write refused shows the save error and no code, and leaves the file as it is: a line the
// other program changed since the load (it may have shown that counter's code itself), and a
// counter with no code left after it.
TEST_F(AccountCodeTest, AFailedWriteShowsTheSaveErrorAndNoCode) {
  const std::string loaded = std::string("bank:") + key + ";SHA1,6,,hotp=17\r\n";
  const std::string changed = std::string("bank:") + key + ";SHA1,6,,hotp=18\r\n";
  const std::string last = std::string("end:") + key + ";SHA1,6,,hotp=9223372036854775807\r\n";
  const struct {
    const char *what;
    std::string atLoad, meanwhile;
    RewriteResult result;
    uint64_t listed;  // the counter the list holds afterwards: the file's
  } cases[] = {{"changed meanwhile", loaded, changed, RewriteResult::fileChanged, 18},
               {"counter at its end", last, last, RewriteResult::counterAtEnd, maxCounter}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.atLoad, 0);
    write(c.meanwhile);
    char expected[400];
    rewriteResultText(c.result, expected, sizeof expected);
    BoxSeen box;
    answerBoxes(QMessageBox::Ok, &box);
    bool windowShown = false;
    QObject owner;
    when(
        &owner, [] { return visibleWindow("TOTP") != nullptr; },
        [&windowShown] {
          windowShown = true;
          visibleWindow("TOTP")->close();
        });
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&box] { return box.count == 1 && openMessageBox() == nullptr; }));
    EXPECT_EQ(expected, box.text);
    EXPECT_EQ("KAVRIN", box.title);
    EXPECT_FALSE(windowShown) << "a code was shown";
    EXPECT_EQ(c.meanwhile, read());
    ASSERT_EQ(1, entryTable.count);
    EXPECT_EQ(c.listed, entryTable.entries[0].counter);
  }
}
