// The commands that seal, run through the windows while the system gives no random bytes: a
// password change and the save of an entry under a master key each say why in a message box
// and write nothing; the key state stays as it was.
#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"
#include "ui/entry_editor.h"
#include "vault/system_random.h"
#include "commands/unlock.h"

using namespace gui;

namespace {

constexpr char noRandomMessage[] =
    "No random bytes could be obtained from the system; nothing was sealed or written.";
constexpr char password[] = "old password";
const uint8_t salt[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                          0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
const Bytes hello = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};  // JBSWY3DPEHPK3PXP

bool noRandomBytes(uint8_t *, size_t) { return false; }

class NoRandomSourceTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    keyState = {};
  }
  void TearDown() override {
    randomSource = readSystemRandom;
    keyState = {};
    MainWindowTest::TearDown();
  }

  // A file under a master password, unlocked as start-up leaves it.
  std::string unlockedFile() {
    const std::string file =
        "# list\r\n#KDF 1000 " + base32(Bytes(salt, salt + 16)) +
        "\r\nsealed:" + referenceSeal(referenceKey(password, salt, 1000), hello) + ";SHA1,7,30\r\n";
    unlocked(file, password);
    return file;
  }

  // Runs the command that start() opens with the steps inside it, answering the message box
  // it shows; returns what the box said.
  std::string runAnswering(std::vector<Step> steps, const std::function<void()> &start) {
    std::string said;
    steps.push_back({[] { return openMessageBox() != nullptr; },
                     [&said] {
                       said = openMessageBox()->text().toStdString();
                       openMessageBox()->button(QMessageBox::Ok)->click();
                     }});
    runWhile(std::move(steps), start);
    return said;
  }
};

// With no entries nothing is sealed, so only the salt can fail: it must not stay the old one.
TEST_F(NoRandomSourceTest, PasswordChangeSaysWhyAndChangesNothing) {
  const struct {
    const char *what;
    bool protectedBefore;
    std::string file;  // without a password
    std::vector<std::string> listed;
  } cases[] = {
      {"no password, an entry", false, "# list\r\nplain:JBSWY3DPEHPK3PXP;SHA1,7,30\r\n", {"plain"}},
      {"no password, no entries", false, "# list\r\n", {}},
      {"password in force", true, "", {"sealed"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    keyState = {};
    const std::string file = c.protectedBefore ? unlockedFile() : c.file;
    if (!c.protectedBefore) load(file);
    const KeySnapshot before = keySnapshot();
    randomSource = noRandomBytes;
    std::vector<Step> steps;
    if (c.protectedBefore) steps.push_back({whenUp(currentTitle), [] { enterPassword(password); }});
    steps.push_back({whenUp(newTitle), [] { enterPassword("new password", "new password"); }});
    const std::string said = runAnswering(steps, pickPasswordCommand);
    randomSource = readSystemRandom;
    EXPECT_EQ(noRandomMessage, said);
    EXPECT_EQ(file, read()) << "the file is unchanged";
    EXPECT_TRUE(keySnapshot() == before) << "the key state is as it was";
    EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
    EXPECT_EQ(c.listed, listItems());
  }
}

TEST_F(NoRandomSourceTest, SealedSaveSaysWhyAndWritesNothing) {
  const struct {
    const char *what;
    Qt::Key key;
    const char *title;
    std::function<void()> typing;
  } cases[] = {
      {"New", Qt::Key_Insert, "New entry",
       [] {
         type("fresh");
         press(Qt::Key_Tab);
         type("GEZDGNBVGY3TQOJQ");
       }},
      // A secret left as shown keeps its sealed field and needs no nonce: this one changes.
      {"Modify", Qt::Key_F2, "Edit entry",
       [] {
         press(Qt::Key_Tab);
         press(Qt::Key_A, Qt::ControlModifier);
         type("GEZDGNBVGY3TQOJQ");
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    keyState = {};
    const std::string file = unlockedFile();
    const KeySnapshot before = keySnapshot();
    randomSource = noRandomBytes;
    const std::string said = runAnswering({{whenUp(c.title),
                                            [&c] {
                                              c.typing();
                                              press(Qt::Key_Return);
                                            }}},
                                          [&c] { press(c.key); });
    randomSource = readSystemRandom;
    EXPECT_EQ(noRandomMessage, said);
    EXPECT_EQ(file, read()) << "the file is unchanged";
    EXPECT_TRUE(keySnapshot() == before);
    EXPECT_EQ(std::vector<std::string>{"sealed"}, listItems());
    EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
  }
}

}  // namespace
