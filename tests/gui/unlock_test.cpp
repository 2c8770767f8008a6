// The master password at start: asked only for a file with a valid header, before anything
// is loaded; cancelling ends the program; the key derived with the wait pointer shown.
#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"
#include "commands/unlock.h"

using namespace gui;

namespace {

constexpr char password[] = "correct horse";
constexpr uint32_t iterations = 1000;  // few, to stay quick; the count comes from the header
const uint8_t salt[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};

struct Account {
  const char *name;
  Bytes secret;
  const char *options;  // the text after the secret, ";" included, or ""
};

const std::vector<Account> accounts = {
    {"one byte", {0x5A}, ""},
    {"mail",
     {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
      '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'},
     ";SHA256,8,60"},
    {"a:b", Bytes(64, 0xC3), ";sha512"},
    {"bank", {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, ";,7,15"},
};

std::string header() {
  return "#KDF " + std::to_string(iterations) + " " + base32(Bytes(salt, salt + 16)) + "\r\n";
}

// The accounts with their secrets sealed under the key of the password, or in plain base32.
std::string sealedFile() {
  const Key key = referenceKey(password, salt, iterations);
  std::string file = "# sealed\r\n" + header();
  for (const Account &a : accounts)
    file += std::string(a.name) + ":" + referenceSeal(key, a.secret) + a.options + "\r\n";
  return file;
}

std::string plainFile() {
  std::string file = "# plain\r\n";
  for (const Account &a : accounts)
    file += std::string(a.name) + ":" + base32(a.secret) + a.options + "\r\n";
  return file;
}

void quit() { WinPostMsg(pmHandleOf(QApplication::focusWidget()), WM_QUIT, MPVOID, MPVOID); }

class UnlockTest : public EntryFileTest {
 protected:
  // The program as main runs it, on the test's file, with the steps inside its loops.
  int runProgramWith(std::vector<Step> steps) {
    std::string name = "kavrin";
    std::string path = dataFilePath;
    char *argv[] = {name.data(), path.data(), nullptr};
    int status = -1;
    runWhile(std::move(steps), [&] { status = runProgram(2, argv); });
    return status;
  }
};

// ---- At start ----------------------------------------------------------------------------

// Asked over the main window while it is titled "TOTP" and empty; any way of cancelling ends
// the program with status 0, and the title never changes.
TEST_F(UnlockTest, HeaderAsksFirstAndCancelEndsTheProgramTitledTOTP) {
  for (const CancelWay &w : cancelWays(askTitle)) {
    SCOPED_TRACE(w.way);
    const std::string file = sealedFile();
    write(file);
    std::vector<std::string> titles;  // every title the main window was given after the question
    int status = runProgramWith(
        {{whenUp(askTitle), [&] {
            EXPECT_FALSE(askTwice);
            EXPECT_EQ(NULLHANDLE, control(repeatFieldId));
            QWidget *main = visibleWindow("TOTP");
            ASSERT_NE(nullptr, main) << "the main window is up and still titled TOTP";
            QObject::connect(main, &QWidget::windowTitleChanged, main,
                             [&titles](const QString &t) { titles.push_back(t.toStdString()); });
            EXPECT_TRUE(listItems().empty());
            EXPECT_EQ(0, entryTable.count) << "nothing loaded before the password";
            EXPECT_EQ(iterations, keyState.kdfIterations) << "the header was read";
            EXPECT_EQ(0, memcmp(salt, keyState.kdfSalt, 16));
            type("typed, then cancelled");
            w.cancel();
          }}});
    EXPECT_EQ(0, status);
    EXPECT_TRUE(titles.empty()) << titles.front();
    EXPECT_EQ(0, entryTable.count);
    EXPECT_EQ(0, keyState.encryptionEnabled);
    EXPECT_TRUE(allZero(keyState.masterKey, 32));
    EXPECT_EQ(file, read()) << "the file is not written";
  }
}

// No valid header, or no file to read: no question, the program runs unencrypted.
TEST_F(UnlockTest, WithoutAValidHeaderNothingIsAsked) {
  const std::string s = base32(Bytes(salt, salt + 16));
  const struct {
    const char *what;
    std::string file;  // "" for no file
    bool directory;    // a directory in the file's place: it cannot be read
  } cases[] = {
      {"no file", "", false},
      {"plain entries", plainFile(), false},
      {"count 0", "#KDF 0 " + s + "\r\n" + plainFile(), false},
      {"count above 10,000,000", "#KDF 10000001 " + s + "\r\n" + plainFile(), false},
      {"blank before #KDF", " #KDF 1000 " + s + "\r\n" + plainFile(), false},
      {"tab after the count", "#KDF 1000\t" + s + "\r\n" + plainFile(), false},
      {"salt of 15 bytes", "#KDF 1000 " + base32(Bytes(15, 1)) + "\r\n" + plainFile(), false},
      {"no blank after #KDF", "#KDF1000 " + s + "\r\n" + plainFile(), false},
      {"unreadable", "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir + "/totp.txt");
    if (c.directory)
      std::filesystem::create_directory(dir + "/totp.txt");
    else if (!c.file.empty())
      write(c.file);
    bool asked = false;
    QObject watcher;
    when(&watcher, whenUp(askTitle), [&asked] {
      asked = true;
      press(Qt::Key_Escape);
    });
    int status = runProgramWith({{mainWindowReady, [] {
                                    EXPECT_EQ(0, keyState.encryptionEnabled);
                                    quit();
                                  }}});
    EXPECT_EQ(0, status);
    EXPECT_FALSE(asked);
    if (c.file == plainFile()) {
      EXPECT_EQ(int(accounts.size()), entryTable.count);
    }
  }
}

// The right password opens every sealed secret to the bytes of the plain file: the same codes.
// Nothing is left of the password, and the key is zero once the program has ended.
TEST_F(UnlockTest, RightPasswordGivesTheCodesOfThePlainSecrets) {
  write(plainFile());
  loadEntries();
  ASSERT_EQ(int(accounts.size()), entryTable.count);
  const EntryTable plain = entryTable;
  const std::vector<uint32_t> plainCodes = codesOfTable();

  write(sealedFile());
  entryTable = {};
  bool checked = false;
  int status = runProgramWith({
      {whenUp(askTitle), [] { enterPassword(password); }},
      {mainWindowReady,
       [&] {
         checked = true;
         EXPECT_EQ("KAVRIN", textOf(pmHandleOf(visibleWindow("KAVRIN")))) << "no line skipped";
         ASSERT_EQ(plain.count, entryTable.count);
         for (int i = 0; i < plain.count; i++) {
           const Entry &a = plain.entries[i], &b = entryTable.entries[i];
           SCOPED_TRACE(a.name);
           EXPECT_STREQ(a.name, b.name);
           EXPECT_EQ(Bytes(a.secret, a.secret + a.secretLength),
                     Bytes(b.secret, b.secret + b.secretLength));
           EXPECT_EQ(a.algorithm, b.algorithm);
           EXPECT_EQ(a.digits, b.digits);
           EXPECT_EQ(a.interval, b.interval);
         }
         EXPECT_EQ(plainCodes, codesOfTable());
         EXPECT_EQ(referenceKey(password, salt, iterations), currentKey());
         EXPECT_EQ(1, keyState.encryptionEnabled);
         EXPECT_TRUE(allZero(passwordText, sizeof passwordText)) << "wiped once the key is derived";
         EXPECT_TRUE(allZero(repeatText, sizeof repeatText));
         quit();
       }},
  });
  EXPECT_EQ(0, status);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(allZero(keyState.masterKey, 32)) << "wiped at the end of the program";
}

// Nothing tells a wrong password: every entry loads, with wrong secrets, and no message shows.
TEST_F(UnlockTest, WrongPasswordIsNotDetected) {
  write(sealedFile());
  const int boxes = lastMessageBox().count;
  bool checked = false;
  runProgramWith({
      {whenUp(askTitle), [] { enterPassword("correct horsE"); }},
      {mainWindowReady,
       [&] {
         checked = true;
         EXPECT_EQ("KAVRIN", textOf(pmHandleOf(visibleWindow("KAVRIN"))));
         ASSERT_EQ(int(accounts.size()), entryTable.count);
         for (size_t i = 0; i < accounts.size(); i++) {
           const Entry &e = entryTable.entries[i];
           EXPECT_EQ(accounts[i].secret.size(), size_t(e.secretLength));
           EXPECT_NE(accounts[i].secret, Bytes(e.secret, e.secret + e.secretLength));
         }
         quit();
       }},
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(boxes, lastMessageBox().count);
}

// The field holds no more than the 63 bytes the password may have, counted in UTF-8 as the
// program reads them: whole characters that fit, no character cut short, and the key is
// derived from exactly the bytes the field shows.
TEST_F(UnlockTest, ALongPasswordKeepsTheWholeCharactersThatFitAndDerivesFromThem) {
  std::string cyrillic;
  for (int i = 0; i < 40; i++) cyrillic += i % 2 == 0 ? "\xD0\xB6" : "\xD1\x8F";  // two bytes each
  std::string han;
  for (int i = 0; i < 30; i++) han += "\xE6\xBC\xA2";  // three bytes each
  const struct {
    const char *what;
    std::string typed;
    int kept;  // characters
  } cases[] = {
      {"40 Cyrillic letters", cyrillic, 31},
      {"30 Han characters", han, 21},
      {"70 ASCII letters", std::string(70, 'q'), 63},
      {"62 ASCII letters and a Cyrillic one", std::string(62, 'q') + "\xD0\xB6", 62},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write(sealedFile());
    std::string shown;
    bool checked = false;
    runProgramWith({
        {whenUp(askTitle),
         [&] {
           type(c.typed.c_str());
           const QString text =
               static_cast<QLineEdit *>(pmWidgetOf(control(passwordFieldId)))->text();
           EXPECT_EQ(QString::fromUtf8(c.typed).left(c.kept), text);
           shown = text.toUtf8().toStdString();
           EXPECT_LE(shown.size(), 63u);
           press(Qt::Key_Return);
         }},
        {mainWindowReady,
         [&] {
           checked = true;
           EXPECT_EQ(referenceKey(shown, salt, iterations), currentKey());
           quit();
         }},
    });
    EXPECT_TRUE(checked);
  }
}

// ---- The derivation ----------------------------------------------------------------------

// The wait pointer shows while the key is derived, and whatever pointer was there comes back.
TEST_F(UnlockTest, WaitPointerShowsWhileTheKeyIsDerived) {
  char longest[64];
  memset(longest, '~', 63);
  longest[63] = '\0';
  keyState.kdfIterations = 1000000;  // long enough for the sampler to look many times
  memcpy(keyState.kdfSalt, salt, 16);
  for (LONG before : {SPTR_ARROW, SPTR_WAIT}) {
    SCOPED_TRACE(before);
    const HPOINTER previous = WinQuerySysPointer(HWND_DESKTOP, before, FALSE);
    WinSetPointer(HWND_DESKTOP, previous);
    memset(keyState.masterKey, 0, 32);
    keyState.encryptionEnabled = 0;
    {
      PointerSampler sampler;
      deriveMasterKey(longest);
      EXPECT_TRUE(sampler.sawWaitPointer()) << sampler.sampleCount() << " samples";
    }
    EXPECT_EQ(previous, WinQueryPointer(HWND_DESKTOP));
    EXPECT_EQ(before == SPTR_WAIT, QGuiApplication::overrideCursor() != nullptr);
    EXPECT_EQ(referenceKey(longest, salt, 1000000), currentKey());
    EXPECT_EQ(1, keyState.encryptionEnabled);
    EXPECT_EQ(std::string(63, '~'), longest) << "wiping the password is the caller's part";
  }
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
  EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
}

}  // namespace
