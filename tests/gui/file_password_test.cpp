// The window open on a sealed file while another program (kavrin-cli passwd, a second window)
// gives the file a new password: the key of the old one would show wrong codes and seal new
// secrets that no password of the file opens. Every load and every command that seals or
// opens asks for the new password first; without it the list stays empty and nothing is
// written. Driven through real keys; the files are sealed and opened with the reference
// PBKDF2 and ChaCha20.
#include <QImage>

#include "commands/unlock.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"
#include "otp/hotp.h"
#include "ui/entry_editor.h"

using namespace gui;

namespace {

constexpr char passwordA[] = "password A";
constexpr char passwordB[] = "password B";
constexpr uint32_t iterations = 1000;
const Bytes saltA(16, 0xA1);
const Bytes saltB(16, 0xB2);
const Bytes hello = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};  // JBSWY3DPEHPK3PXP
const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};     // GEZDGNBVGY3TQOJQ
constexpr char changedTitle[] = "KAVRIN - The file's password was changed: press F5 to give it";

std::string header(const Bytes &salt) {
  return "#KDF " + std::to_string(iterations) + " " + base32(salt) + "\r\n";
}

// The file as a program sealing it under that password and salt writes it.
std::string sealedFile(const char *password, const Bytes &salt) {
  const Key key = referenceKey(password, salt.data(), iterations);
  return header(salt) + "mail:" + referenceSeal(key, hello) + "\r\nbank:" +
         referenceSeal(key, digits) + ";SHA256\r\n";
}

// The codes of the two accounts at a few counters, from the reference secrets.
std::vector<uint32_t> expectedCodes() {
  std::vector<uint32_t> codes;
  const struct {
    const Bytes *secret;
    int algorithm;
  } accounts[] = {{&hello, SHA1}, {&digits, SHA256}};
  for (const auto &a : accounts)
    for (uint32_t counter : {0u, 1u, 56789012u, 0xFFFFFFFFu})
      codes.push_back(hotpValue(a.algorithm, a.secret->data(), a.secret->size(), 6, counter));
  return codes;
}

// Dark ink in a part of a window as it is drawn now.
bool inkInBand(QWidget *window, const QRect &band) {
  const QImage picture = window->grab().toImage();
  for (int y = band.top(); y <= band.bottom() && y < picture.height(); y++)
    for (int x = band.left(); x <= band.right() && x < picture.width(); x++)
      if (qGray(picture.pixel(x, y)) < 80) return true;
  return false;
}

class FilePasswordTest : public MainWindowTest {
 protected:
  // As start-up leaves it after password A, then another program's change to B.
  void openedUnderAThenChangedToB(int index = 0) {
    const std::string file = sealedFile(passwordA, saltA);
    write(file);
    keyState = {};
    ASSERT_TRUE(readKdfHeader());
    deriveMasterKey(passwordA);
    load(file, index);
    ASSERT_EQ(expectedCodes(), codesOfTable());
    write(sealedFile(passwordB, saltB));
  }

  static std::string title() { return textOf(pmFrameOf(listWindow)); }
};

// F5 asks for the password of the file's new header, with a line that says why, in the window
// of the unlock at start; with it, the codes are right again.
TEST_F(FilePasswordTest, ReloadAsksForTheNewPasswordAndShowsTheRightCodes) {
  openedUnderAThenChangedToB(1);
  bool noteShown = false;
  runWhile({{whenUp(askTitle),
             [&noteShown] {
               EXPECT_FALSE(askTwice);
               // A row taller and wider than the unlock's window, for the line.
               EXPECT_EQ(QSize(440, 160), visibleWindow(askTitle)->frameGeometry().size());
               // Right of where a label would end, above the field: only the line has ink there.
               noteShown = inkInBand(pmWidgetOf(modalClient()), QRect(120, 16, 220, 14));
               enterPassword(passwordB);
             }}},
           [] { press(Qt::Key_F5); });
  EXPECT_TRUE(noteShown) << "the line that says why";
  EXPECT_EQ(expectedCodes(), codesOfTable());
  EXPECT_EQ(0, memcmp(keyState.kdfSalt, saltB.data(), 16));
  EXPECT_EQ(referenceKey(passwordB, saltB.data(), iterations), currentKey());
  EXPECT_EQ((std::vector<std::string>{"mail", "bank"}), listItems());
  EXPECT_EQ(1, selectedIndex());
  EXPECT_EQ("KAVRIN", title());
  EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
}

// Without the new password the list stays empty and the title says why; every command that
// would seal or open asks again, and a cancel there writes nothing.
TEST_F(FilePasswordTest, CancelLeavesTheListEmptyAndWritesNothing) {
  openedUnderAThenChangedToB();
  const std::string changed = read();
  runWhile({{whenUp(askTitle), [] { press(Qt::Key_Escape); }}}, [] { press(Qt::Key_F5); });
  EXPECT_TRUE(listItems().empty());
  EXPECT_EQ(0, entryTable.count);
  EXPECT_EQ(changedTitle, title());
  EXPECT_EQ(0, keyState.encryptionEnabled);
  EXPECT_TRUE(allZero(keyState.masterKey, 32)) << "the old key is gone";
  // Ins asks again; cancelled, no editor opens and nothing is written.
  bool editorSeen = false;
  QObject watcher;
  when(&watcher, [] { return visibleWindow("New entry") != nullptr; }, [&editorSeen] {
    editorSeen = true;
    press(Qt::Key_Escape);
  });
  runWhile({{whenUp(askTitle), [] { press(Qt::Key_Escape); }}}, [] { press(Qt::Key_Insert); });
  EXPECT_FALSE(editorSeen);
  EXPECT_EQ(changed, read());
  EXPECT_FALSE(std::filesystem::exists(dir + "/totp.$$$"));
  // F5 again, with the password: the list is back.
  runWhile({{whenUp(askTitle), [] { enterPassword(passwordB); }}}, [] { press(Qt::Key_F5); });
  EXPECT_EQ((std::vector<std::string>{"mail", "bank"}), listItems());
  EXPECT_EQ(expectedCodes(), codesOfTable());
}

// The fault as a user met it: Ins after the other program's change sealed the new secret under
// the old key, beside the new header, lost for good. Now the new password comes first, and the
// new line opens under it.
TEST_F(FilePasswordTest, NewEntryAfterTheChangeIsSealedUnderTheNewPassword) {
  openedUnderAThenChangedToB();
  runWhile({{whenUp(askTitle), [] { enterPassword(passwordB); }},
            {whenUp("New entry"), [] {
               type("shop");
               press(Qt::Key_Tab);
               type("MZXW6YTBOI");
               press(Qt::Key_Return);
             }}},
           [] { press(Qt::Key_Insert); });
  const std::vector<std::string> lines = crlfLines(read());
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(header(saltB), lines[0] + "\r\n");
  ASSERT_EQ("shop:$", lines[3].substr(0, 6));
  EXPECT_EQ(unbase32("MZXW6YTBOI"),
            referenceOpen(referenceKey(passwordB, saltB.data(), iterations), lines[3].substr(5)));
  EXPECT_EQ((std::vector<std::string>{"mail", "bank", "shop"}), listItems());
  EXPECT_EQ(2, selectedIndex());
}

// Every command that seals or opens a secret asks first: Modify, Show QR code, Copy URI,
// both exports, the password change and an import. Cancelled, none goes on, and the file keeps its
// bytes.
TEST_F(FilePasswordTest, EveryCommandThatSealsOrOpensAsksFirst) {
  const struct {
    const char *what;
    std::function<void()> start;
    const char *next;  // the window that would come next
  } commands[] = {
      {"Modify", [] { press(Qt::Key_F2); }, "Edit entry"},
      {"Show QR code",
       [] {
         openMenu(Qt::Key_F);
         press(Qt::Key_R);
       },
       "QR code"},
      {"Copy URI",
       [] {
         openMenu(Qt::Key_F);
         press(Qt::Key_C);
       },
       currentTitle},
      {"Export links",
       [] {
         openMenu(Qt::Key_F);
         press(Qt::Key_E);
         press(Qt::Key_L);
       },
       nullptr},
      {"Export an Aegis vault",
       [] {
         openMenu(Qt::Key_F);
         press(Qt::Key_E);
         press(Qt::Key_A);
       },
       currentTitle},
      {"Password", [] { pickPasswordCommand(); }, currentTitle},
      {"Import, pasted URI",
       [] {
         QApplication::clipboard()->setText("otpauth://totp/new?secret=MZXW6YTBOI");
         openMenu(Qt::Key_F);
         press(Qt::Key_I);
         press(Qt::Key_P);
       },
       "New entry"},
  };
  for (const auto &c : commands) {
    SCOPED_TRACE(c.what);
    focusList();
    openedUnderAThenChangedToB();
    const std::string changed = read();
    bool wentOn = false;
    QObject watcher;
    when(&watcher,
         [&c] {
           return openMessageBox() != nullptr ||
                  (c.next != nullptr && visibleWindow(c.next) != nullptr);
         },
         [&wentOn] { wentOn = true; });
    runWhile({{whenUp(askTitle), [] { press(Qt::Key_Escape); }}}, c.start);
    EXPECT_FALSE(wentOn);
    EXPECT_TRUE(listItems().empty());
    EXPECT_EQ(changed, read());
  }
}

}  // namespace
