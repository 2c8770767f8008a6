// File > Import through real input: URIs from the clipboard's text, QR codes from its picture
// or a file, and backup files; one account through the editor, several through the import
// window; the entry file checked byte for byte and the imported accounts' codes against
// oathtool's.
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

#include "commands/import_commands.h"
#include "tool_output.h"
#include "transfer/backup.h"
#include "gui/support/file_dialog_support.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "gui/support/password_support.h"
#include "otp/base32.h"
#include "otp/hotp.h"
#include "ui/entry_editor.h"
#include "ui/import_window.h"
#include "commands/unlock.h"
#include "vault/master_key.h"

using namespace gui;

namespace {
constexpr char editorTitle[] = "New entry";
constexpr char importTitle[] = "Import accounts";
constexpr char backupPasswordTitle[] = "Password of the backup";
const std::string existing = "# mine\r\nold:ONSWG4TFOQ\r\n";

using tooltest::oathtoolCode;
std::string run(const std::string &command) { return tooltest::commandOutput(command); }

// The loaded entry's own code at that time.
std::string codeOf(const Entry &entry, uint32_t time) {
  char text[16];
  snprintf(text, sizeof text, "%0*lu", int(entry.digits),
           static_cast<unsigned long>(hotpValue(entry.algorithm, entry.secret,
                                                size_t(entry.secretLength), int(entry.digits),
                                                time / uint32_t(entry.interval))));
  return text;
}

// File > Import, then the item with that mnemonic, as a user picks them from the keyboard.
void pickImport(Qt::Key item) {
  QMenu *file = openMenu(Qt::Key_F);
  ASSERT_NE(nullptr, file);
  press(Qt::Key_I);
  ASSERT_TRUE(waitFor([file] {
    QWidget *popup = QApplication::activePopupWidget();
    return popup != nullptr && popup != file;
  }));
  press(item);
}

// The services' hard cases: what the editor shows, the line written, and oathtool's view.
struct HardUri {
  const char *what;
  const char *uri;
  const char *name;
  const char *secret;  // canonical base32, as the editor shows it
  const char *algorithm, *digits, *interval;
  const char *line;
  const char *mode;  // oathtool's name of the algorithm
};
const HardUri hardUris[] = {
    {"encoded colon in the issuer",
     "otpauth://totp/ACME%3A%20Co:alice%40example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME%3A%20Co",
     "ACME: Co:alice@example.com", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30",
     "ACME: Co:alice@example.com:JBSWY3DPEHPK3PXP", "SHA1"},
    {"plus and %20 for spaces",
     "otpauth://totp/My%20Bank:John%20Smith?secret=GEZDGNBVGY3TQOJQ&issuer=My+Bank",
     "My Bank:John Smith", "GEZDGNBVGY3TQOJQ", "SHA1", "6", "30",
     "My Bank:John Smith:GEZDGNBVGY3TQOJQ", "SHA1"},
    {"lower-case padded secret", "otpauth://totp/Example:bob?secret=mzxw6ytboi%3D%3D%3D%3D%3D%3D",
     "Example:bob", "MZXW6YTBOI", "SHA1", "6", "30", "Example:bob:MZXW6YTBOI", "SHA1"},
    {"SHA512, 8 digits, 60 s",
     "OTPAUTH://TOTP/Big:carol?secret=JBSWY3DPEHPK3PXP&algorithm=sha512&digits=8&period=60",
     "Big:carol", "JBSWY3DPEHPK3PXP", "SHA512", "8", "60", "Big:carol:JBSWY3DPEHPK3PXP;SHA512,8,60",
     "SHA512"},
};

class ImportTest : public MainWindowTest {
 public:
  static std::string field(HWND editor, ULONG id) { return textOf(WinWindowFromID(editor, id)); }

  // The rows the import window shows.
  static std::vector<std::string> rowsOf(HWND window) {
    return itemsOf(WinWindowFromID(window, importListId));
  }

  // The clipboard's text imported with File > Import > Paste URI; steps run in the window
  // that opens, titled title.
  void pasteAndRun(const std::string &text, const char *title,
                   std::function<void(HWND client)> steps) {
    QApplication::clipboard()->setText(QString::fromUtf8(text.c_str()));
    whileWindowOpen(title, steps, [] { pickImport(Qt::Key_P); });
  }

  // The text of the message the import shows instead of a window.
  std::string pasteForMessage(const std::string &text) {
    QApplication::clipboard()->setText(QString::fromUtf8(text.c_str()));
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    pickImport(Qt::Key_P);
    EXPECT_TRUE(waitFor([&] { return boxes.count == 1; }));
    return boxes.text;
  }

  // The text of the message that File > Import > QR code from file shows for that file.
  std::string importFileForMessage(const std::string &file) {
    BoxSeen boxes;
    runWhile({{fileDialogUp,
               [&file, &boxes] {
                 answerBoxes(QMessageBox::Ok, &boxes);
                 answerFileDialog(file);
               }}},
             [] { pickImport(Qt::Key_F); });
    EXPECT_TRUE(waitFor([&] { return boxes.count == 1; }));
    return boxes.text;
  }
};

}  // namespace

// One account: the editor opens filled in, the name accepted as the service gave it; OK
// appends it, and its codes are the ones oathtool computes from the URI's secret.
TEST_F(ImportTest, OneUriFillsTheEditorAndOkAppendsItsLine) {
  for (const HardUri &c : hardUris) {
    SCOPED_TRACE(c.what);
    load(existing);
    pasteAndRun(c.uri, editorTitle, [&c](HWND editor) {
      EXPECT_EQ(c.name, field(editor, nameFieldId));
      EXPECT_EQ(c.secret, field(editor, secretFieldId));
      EXPECT_EQ(c.algorithm, field(editor, algorithmFieldId));
      EXPECT_EQ(c.digits, field(editor, digitsFieldId));
      EXPECT_EQ(c.interval, field(editor, intervalFieldId));
      press(Qt::Key_Return);
    });
    EXPECT_EQ(existing + c.line + "\r\n", read());
    ASSERT_EQ(2, entryTable.count);
    const Entry &entry = entryTable.entries[1];
    EXPECT_EQ(std::string(c.name), entry.name);
    EXPECT_EQ(1, selectedIndex());
    for (uint32_t time : {59u, 1111111109u, 2000000000u})
      EXPECT_EQ(oathtoolCode(c.secret, c.mode, entry.digits, entry.interval, time),
                codeOf(entry, time))
          << "at " << time;
  }
}

// A name longer than the editor's field: the field shows what it holds of it, cut at a
// character; left alone, the line keeps the whole name, and the list shows it cut with "…".
TEST_F(ImportTest, OneUriKeepsALongNameWholeInTheFile) {
  std::string account;  // "é" 40 times: 80 bytes
  for (int i = 0; i < 40; i++) account += "\xC3\xA9";
  std::string encoded;
  for (int i = 0; i < 40; i++) encoded += "%C3%A9";
  const std::string uri =
      "otpauth://totp/Long%20Issuer:" + encoded + "?secret=JBSWY3DPEHPK3PXP&issuer=Long%20Issuer";
  load(existing);
  pasteAndRun(uri, editorTitle, [&](HWND editor) {
    // 47 bytes would end inside a character: 12 and 17 of them make 46, all that is shown.
    EXPECT_EQ("Long Issuer:" + account.substr(0, 34), field(editor, nameFieldId));
    press(Qt::Key_Return);
  });
  EXPECT_EQ(existing + "Long Issuer:" + account + ":JBSWY3DPEHPK3PXP\r\n", read());
  ASSERT_EQ(2, entryTable.count);
  EXPECT_TRUE(entryTable.entries[1].nameCut);
  EXPECT_EQ("Long Issuer:" + account.substr(0, 34) + "\xE2\x80\xA6", listItems()[1]);
}

// Cancel and Esc write nothing; a name the user changes is checked as one typed.
TEST_F(ImportTest, TheEditorOfAnImportCancelsAndChecksAChangedName) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab}) {
    load(existing);
    pasteAndRun(hardUris[0].uri, editorTitle, [key](HWND editor) {
      if (key == Qt::Key_Tab) {  // Tab to Cancel, then Enter on it
        tabTo(DID_CANCEL, editor);
        press(Qt::Key_Return);
      } else {
        press(key);
      }
    });
    EXPECT_EQ(existing, read());
    EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
  }
  load(existing);
  BoxSeen boxes;
  pasteAndRun(hardUris[1].uri, editorTitle, [&boxes](HWND) {
    press(Qt::Key_End);
    type("x");  // the name now differs from the one imported, and holds blanks and a colon
    answerBoxes(QMessageBox::Ok, &boxes);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    retype("renamed");
    press(Qt::Key_Return);
  });
  EXPECT_EQ("A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.).",
            boxes.text);
  EXPECT_EQ(existing + "renamed:GEZDGNBVGY3TQOJQ\r\n", read());
}

// One account that cannot be taken says why, and nothing opens or changes.
TEST_F(ImportTest, ASingleAccountNotTakenIsExplained) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"otpauth://totp/dup?secret=onswg4tfoq",
       "This account is already in the list (same secret)."},
      {"just some text", "This account cannot be imported: "},
      {"otpauth://hotp/counter?secret=JBSWY3DPEHPK3PXP",
       "This account cannot be imported: "},
      {"otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=9", "This account cannot be imported: "},
      {"\r\n  \r\n", "No otpauth URI was found."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    load(existing);
    const std::string message = pasteForMessage(c.text);
    EXPECT_EQ(c.message, message.substr(0, c.message.size())) << message;
    EXPECT_EQ(existing, read());
  }
}

// One HOTP or Steam account opens the editor as any other does, its counter or Steam's fixed
// options in the form; OK writes its line whole.
TEST_F(ImportTest, OneHotpOrSteamAccountOpensTheEditorAndIsWrittenWhole) {
  const struct {
    std::string link, line;
  } cases[] = {
      {"otpauth://hotp/Bank:ann?secret=MZXW6YTBOI&counter=17",
       "Bank:ann:MZXW6YTBOI;SHA1,6,,hotp=17"},
      {"otpauth://totp/gamer?secret=MZXW6YTBOI&encoder=steam", "gamer:MZXW6YTBOI;STEAM"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.link);
    load(existing);
    pasteAndRun(c.link, editorTitle, [](HWND) { press(Qt::Key_Return); });
    EXPECT_EQ(existing + c.line + "\r\n", read());
  }
}

// Several accounts: a row each says what OK will do; OK appends every "add" in one rewrite,
// Cancel none.
TEST_F(ImportTest, SeveralUrisAreListedAndOkAppendsThoseAdded) {
  const std::string text =
      "otpauth://totp/Shop:ann?secret=JBSWY3DPEHPK3PXP&issuer=Shop\r\n"
      "otpauth://totp/again?secret=ONSW-G4TF-OQ\n"
      "\n"
      "otpauth://hotp/counter?secret=MZXW6YTBOI\n"
      "otpauth://totp/Mail:bea?secret=MZXW6YTBOI&period=60\n"
      "otpauth://totp/twice?secret=JBSWY3DPEHPK3PXP\n";
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    load(existing);
    pasteAndRun(text, importTitle, [ok](HWND window) {
      const std::vector<std::string> rows = rowsOf(window);
      ASSERT_EQ(5u, rows.size());
      EXPECT_EQ("Shop:ann: add", rows[0]);
      EXPECT_EQ("again: already present: same secret", rows[1]);
      EXPECT_EQ("counter: refused: ", rows[2].substr(0, 18)) << rows[2];
      EXPECT_EQ("Mail:bea: add", rows[3]);
      EXPECT_EQ("twice: already present: same secret", rows[4]);
      press(ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    EXPECT_EQ(
        ok ? existing + "Shop:ann:JBSWY3DPEHPK3PXP\r\nMail:bea:MZXW6YTBOI;SHA1,6,60\r\n" : existing,
        read());
  }
}

// The list holds 100 entries: what no longer fits is marked and left out.
TEST_F(ImportTest, AccountsBeyondTheHundredthAreMarkedNoRoom) {
  std::string file;
  for (int i = 0; i < 99; i++) {
    uint8_t secret[10] = {uint8_t(i), 1, 2, 3, 4, 5, 6, 7, 8, 9};
    char text[32];
    base32Encode(secret, sizeof secret, text);
    file += "e" + std::to_string(i) + ":" + text + "\r\n";
  }
  load(file);
  pasteAndRun(
      "otpauth://totp/a?secret=JBSWY3DPEHPK3PXP\notpauth://totp/b?secret=MZXW6YTBOI\n"
      "otpauth://totp/c?secret=MFRGGZDFMZTWQ2LK\n",
      importTitle, [](HWND window) {
        EXPECT_EQ((std::vector<std::string>{"a: add", "b: no room: the list holds 100 entries",
                                            "c: no room: the list holds 100 entries"}),
                  rowsOf(window));
        click(WinWindowFromID(window, DID_OK));
      });
  EXPECT_EQ(file + "a:JBSWY3DPEHPK3PXP\r\n", read());
  EXPECT_EQ(100, entryTable.count);
}

// One account on a full list: the same words as New, and nothing written.
TEST_F(ImportTest, OneAccountOnAFullListSaysTheLimit) {
  std::string file;
  for (int i = 0; i < maxEntries; i++) file += "e" + std::to_string(i) + ":MZXW6YTB\r\n";
  load(file);
  EXPECT_EQ("The list holds 100 accounts, the most it can hold.",
            pasteForMessage("otpauth://totp/a?secret=JBSWY3DPEHPK3PXP"));
  EXPECT_EQ(file, read());
}

// Under a master password every imported secret goes into the file sealed, never in the clear.
TEST_F(ImportTest, ImportedSecretsAreSealedUnderTheMasterPassword) {
  const std::string header = "#KDF 1000 GEZDGNBVGY3TQOJQGEZDGNBVGY\r\n";
  unlocked(header, "secret words");
  pasteAndRun("otpauth://totp/a?secret=JBSWY3DPEHPK3PXP\notpauth://totp/b?secret=MZXW6YTBOI\n",
              importTitle, [](HWND) { press(Qt::Key_Return); });
  const std::string file = read();
  EXPECT_EQ(std::string::npos, file.find("JBSWY3DPEHPK3PXP"));
  const std::vector<std::string> lines = crlfLines(file);
  ASSERT_EQ(3u, lines.size()) << file;
  EXPECT_EQ("a:$", lines[1].substr(0, 3));
  EXPECT_EQ("b:$", lines[2].substr(0, 3));
  EXPECT_EQ(unbase32("JBSWY3DPEHPK3PXP"), referenceOpen(currentKey(), lines[1].substr(2)));
  EXPECT_EQ(unbase32("MZXW6YTBOI"), referenceOpen(currentKey(), lines[2].substr(2)));
}

// A QR code on the clipboard as a picture, as a screenshot tool leaves it; a picture without a
// code, and no picture at all, are said so.
TEST_F(ImportTest, QrCodeFromTheClipboardPicture) {
  const std::string png = path("code.png");
  ASSERT_EQ("", run("qrencode -s 4 -o '" + png + "' '" + hardUris[3].uri + "'"));
  QImage picture(QString::fromStdString(png));
  ASSERT_FALSE(picture.isNull());
  load(existing);
  QApplication::clipboard()->setImage(picture);
  whileWindowOpen(
      editorTitle,
      [](HWND editor) {
        EXPECT_EQ("Big:carol", field(editor, nameFieldId));
        press(Qt::Key_Return);
      },
      [] { pickImport(Qt::Key_I); });
  EXPECT_EQ(existing + hardUris[3].line + "\r\n", read());

  QImage blank(200, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const struct {
    std::function<void()> put;
    const char *message;
  } cases[] = {
      {[&blank] { QApplication::clipboard()->setImage(blank); },
       "No QR code was found in the picture."},
      {[] { QApplication::clipboard()->setText("text"); },
       "The clipboard holds no picture. Take a screenshot of the QR code to the clipboard first."},
  };
  for (const auto &c : cases) {
    c.put();
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    pickImport(Qt::Key_I);
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_EQ(c.message, boxes.text);
  }
}

namespace {
// A migration payload as phone authenticators export it: accounts of secret bytes, name,
// issuer, algorithm (1 SHA1, 2 SHA256, 3 SHA512), digits (1 six, 2 eight) and type (2 TOTP).
struct MigrationAccount {
  std::string secret, name, issuer;
  int algorithm, digits, type;
};
std::string migrationUri(const std::vector<MigrationAccount> &accounts) {
  auto field = [](int number, const std::string &bytes) {
    return std::string(1, char(number << 3 | 2)) + char(bytes.size()) + bytes;
  };
  auto number = [](int tag, int value) { return std::string{char(tag << 3), char(value)}; };
  std::string message;
  for (const MigrationAccount &a : accounts)
    message += field(1, field(1, a.secret) + field(2, a.name) + field(3, a.issuer) +
                            number(4, a.algorithm) + number(5, a.digits) + number(6, a.type));
  message += number(2, 1) + number(3, 1) + number(4, 0);
  const QByteArray data = QByteArray(message.data(), qsizetype(message.size())).toBase64();
  return "otpauth-migration://offline?data=" + data.toPercentEncoding().toStdString();
}

// A PNG of qrencode's for text; false when qrencode failed.
bool qrPng(const std::string &text, const std::string &png, int pixels = 4) {
  return run("qrencode -s " + std::to_string(pixels) + " -o '" + png + "' '" + text + "'") == "" &&
         !QImage(QString::fromStdString(png)).isNull();
}
}  // namespace

// A picture picked in the file dialog: one code opens the editor; a migration code with
// several accounts, or a picture with two codes, lists every account; a file that is no
// picture is said so.
TEST_F(ImportTest, QrCodesFromAPictureFile) {
  const std::string one = path("one.png"), two = path("two.jpg"), migration = path("phone.png");
  ASSERT_TRUE(qrPng(hardUris[0].uri, one));
  ASSERT_TRUE(qrPng(hardUris[1].uri, path("b.png")));
  {  // two codes side by side, saved as JPEG
    QImage left(QString::fromStdString(one)), right(QString::fromStdString(path("b.png")));
    QImage both(left.width() + right.width() + 40, std::max(left.height(), right.height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 40, 0, right);
    painter.end();
    ASSERT_TRUE(both.save(QString::fromStdString(two), "JPEG", 90));
  }
  const std::vector<MigrationAccount> accounts = {
      {"Hello!\xde\xad\xbe\xef", "alice@example.com", "Example", 1, 1, 2},
      {"12345678901234567890", "bob", "Bank", 3, 2, 2},
      {"abcdefghij", "counter", "", 1, 1, 3},  // a type that does not exist
  };
  ASSERT_TRUE(qrPng(migrationUri(accounts), migration));
  write("not-a-picture.png", "plain text\n");

  load(existing);
  whileWindowOpen(
      editorTitle, [](HWND) { press(Qt::Key_Return); },
      [&one] {
        runWhile({{fileDialogUp, [&one] { answerFileDialog(one); }}},
                 [] { pickImport(Qt::Key_F); });
      });
  EXPECT_EQ(existing + hardUris[0].line + "\r\n", read());

  load(existing);
  runWhile({{fileDialogUp, [&two] { answerFileDialog(two); }},
            {whenUp(importTitle),
             [] {
               EXPECT_EQ((std::vector<std::string>{"ACME: Co:alice@example.com: add",
                                                   "My Bank:John Smith: add"}),
                         rowsOf(modalClient()));
               press(Qt::Key_Escape);
             }}},
           [] { pickImport(Qt::Key_F); });
  EXPECT_EQ(existing, read());

  runWhile({{fileDialogUp, [&migration] { answerFileDialog(migration); }},
            {whenUp(importTitle),
             [] {
               const std::vector<std::string> rows = rowsOf(modalClient());
               ASSERT_EQ(3u, rows.size());
               EXPECT_EQ("Example:alice@example.com: add", rows[0]);
               EXPECT_EQ("Bank:bob: add", rows[1]);
               EXPECT_EQ("counter: refused: ", rows[2].substr(0, 18)) << rows[2];
               press(Qt::Key_Return);
             }}},
           [] { pickImport(Qt::Key_F); });
  ASSERT_EQ(3, entryTable.count);
  EXPECT_EQ(existing + "Example:alice@example.com:JBSWY3DPEHPK3PXP\r\n" +
                "Bank:bob:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ;SHA512,8,30\r\n",
            read());
  for (uint32_t time : {59u, 2000000000u}) {
    EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, time),
              codeOf(entryTable.entries[1], time));
    EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "SHA512", 8, 30, time),
              codeOf(entryTable.entries[2], time));
  }

  const std::string bad = path("not-a-picture.png");
  EXPECT_EQ("Cannot read " + bad + " as a PNG or JPEG picture.", importFileForMessage(bad));
}

// A picture beyond what the program reads is refused for its size, in words that say so and
// what to do, before its pixels take any memory.
TEST_F(ImportTest, APictureTooBigToReadIsRefusedSayingSo) {
  const std::string big = path("big.png");
  {
    QImage picture(8192, 8192, QImage::Format_Grayscale8);
    picture.fill(255);
    ASSERT_TRUE(picture.save(QString::fromStdString(big), "PNG"));
  }
  load(existing);
  EXPECT_EQ(big + " is too big to look for a QR code in. Crop it to the code, or save it "
                  "smaller, and try again.",
            importFileForMessage(big));
  EXPECT_EQ(existing, read());
}

// Scan screen reads the code that another window shows on the screen. A screen needs a display
// server: this runs under Xvfb (see tests/CMakeLists.txt), and is skipped without one.
TEST_F(ImportTest, ScanScreenFindsACodeShownOnTheScreen) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "no screen to grab";
  const std::string png = path("shown.png");
  ASSERT_TRUE(qrPng(hardUris[1].uri, png, 5));
  QLabel shown;
  shown.setPixmap(QPixmap(QString::fromStdString(png)));
  shown.setWindowTitle("a code on the screen");
  shown.move(500, 40);
  shown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
  QTest::qWait(200);  // drawn by the display server, not only mapped
  focusList();
  load(existing);
  BoxSeen boxes;  // none expected; says what went wrong if one shows
  answerBoxes(QMessageBox::Ok, &boxes);
  whileWindowOpen(
      editorTitle,
      [](HWND editor) {
        EXPECT_EQ("My Bank:John Smith", field(editor, nameFieldId));
        press(Qt::Key_Return);
      },
      [] { pickImport(Qt::Key_S); });
  EXPECT_EQ(0, boxes.count) << boxes.text;
  EXPECT_EQ(existing + hardUris[1].line + "\r\n", read());
}

namespace {
// File > Import > Backup file... with that file typed into its dialog; steps run inside the
// windows that follow, in order. The dialog's filters are noted in filters.
void importBackup(const std::string &file, std::vector<Step> then,
                  QStringList *filters = nullptr) {
  std::vector<Step> steps = {{fileDialogUp, [&file, filters] {
                                for (QWidget *widget : QApplication::topLevelWidgets())
                                  if (auto *dialog = qobject_cast<QFileDialog *>(widget);
                                      dialog != nullptr && dialog->isVisible() && filters)
                                    *filters = dialog->nameFilters();
                                answerFileDialog(file);
                              }}};
  steps.insert(steps.end(), then.begin(), then.end());
  runWhile(steps, [] { pickImport(Qt::Key_B); });
}
}  // namespace

// A file of links, as phone apps export them in the clear: always the import window, even for
// one account; OK appends every "add" row in one rewrite, Esc and Cancel none.
TEST_F(ImportTest, BackupFileOfLinksIsListedAndOkAppendsThoseAdded) {
  const std::string links = path("accounts.txt");
  write("accounts.txt",
        "otpauth://totp/Shop:ann?secret=JBSWY3DPEHPK3PXP&issuer=Shop\n"
        "otpauth://totp/again?secret=ONSWG4TFOQ\n"
        "otpauth://hotp/counter?secret=MZXW6YTBOI\n"
        "otpauth://totp/Mail:bea?secret=MZXW6YTBOI&period=60\n");
  write("one.txt", "otpauth://totp/solo?secret=MFRGGZDFMZTWQ2LK\n");
  // The rows' beginnings: a refusal's reason is the links' own.
  const std::vector<std::string> linkRows = {"Shop:ann: add", "again: already present: same secret",
                                             "counter: refused: ", "Mail:bea: add"};
  const struct {
    const char *way;
    std::string file;
    std::vector<std::string> rows;
    std::function<void(HWND)> answer;
    std::string added;
  } cases[] = {
      {"Esc", links, linkRows, [](HWND) { press(Qt::Key_Escape); }, ""},
      {"Cancel", links, linkRows, [](HWND w) { click(WinWindowFromID(w, DID_CANCEL)); }, ""},
      {"Enter", links, linkRows, [](HWND) { press(Qt::Key_Return); },
       "Shop:ann:JBSWY3DPEHPK3PXP\r\nMail:bea:MZXW6YTBOI;SHA1,6,60\r\n"},
      {"one account", path("one.txt"), {"solo: add"},
       [](HWND w) { click(WinWindowFromID(w, DID_OK)); }, "solo:MFRGGZDFMZTWQ2LK\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    load(existing);
    QStringList filters;
    importBackup(c.file,
                 {{whenUp(importTitle),
                   [&c] {
                     const std::vector<std::string> rows = rowsOf(modalClient());
                     EXPECT_EQ(c.rows.size(), rows.size());
                     for (size_t i = 0; i < c.rows.size() && i < rows.size(); i++)
                       EXPECT_EQ(c.rows[i], rows[i].substr(0, c.rows[i].size()));
                     c.answer(modalClient());
                   }}},
                 &filters);
    waitFor([] { return visibleWindow(importTitle) == nullptr; });
    EXPECT_EQ(existing + c.added, read());
    EXPECT_TRUE(allZero(&importList, sizeof importList));
    ASSERT_EQ(2, filters.size()) << filters.join("|").toStdString();
    EXPECT_TRUE(filters[0].contains("*.json") && filters[0].contains("*.2fas") &&
                filters[0].contains("*.aes"))
        << filters[0].toStdString();
    EXPECT_EQ("All files (*)", filters[1].toStdString());
  }
}

// What cannot be read is said, with the backup's own words, and nothing is written.
TEST_F(ImportTest, ABackupThatCannotBeReadIsExplainedAndWritesNothing) {
  write("notes.json", "{\"notes\": [\"no accounts here\"]}\n");
  write("big.json", std::string(maxBackupBytes + 1, ' '));
  const struct {
    std::string file;
    BackupResult result;
  } cases[] = {
      {path("notes.json"), BackupResult::notABackup},
      {path("big.json"), BackupResult::tooLarge},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    load(existing);
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    importBackup(c.file, {});
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_EQ(backupResultText(c.result), boxes.text);
    EXPECT_EQ(existing, read());
  }
}

// A sealed backup asks for its password in the one-field window; every way of cancelling it
// imports nothing and says nothing. A password given is wiped once the backup was tried.
TEST_F(ImportTest, ASealedBackupAsksForItsPasswordAndCancelImportsNothing) {
  // Binary, as andOTP's sealed file is; an iteration count beyond the limits comes first, so
  // that no derivation runs on it.
  std::string sealed(64, '\x5a');
  sealed[0] = sealed[1] = sealed[2] = sealed[3] = '\xff';
  write("backup.json.aes", sealed);
  const std::string file = path("backup.json.aes");
  for (const CancelWay &way : cancelWays(backupPasswordTitle)) {
    SCOPED_TRACE(way.way);
    load(existing);
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    importBackup(file, {{whenUp(backupPasswordTitle), way.cancel}});
    waitFor([] { return visibleWindow(backupPasswordTitle) == nullptr; });
    dispatchQueued();
    EXPECT_EQ(0, boxes.count) << boxes.text;
    EXPECT_EQ(existing, read());
  }
  load(existing);
  BoxSeen boxes;
  answerBoxes(QMessageBox::Ok, &boxes);
  importBackup(file, {{whenUp(backupPasswordTitle), [] { enterPassword("backup words"); }}});
  ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
  EXPECT_FALSE(boxes.text.empty());
  EXPECT_EQ(existing, read());
  EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
  EXPECT_TRUE(allZero(&importList, sizeof importList));
}

// A sealed Aegis vault written by an independent writer (Python's cryptography): a wrong
// password says so and writes nothing; the right one lists its accounts, and OK appends them.
TEST_F(ImportTest, ASealedAegisVaultOpensWithItsPasswordOnly) {
  const std::string script = std::string(KAVRIN_BACKUP_SCRIPTS) + "/aegis_fixture.py";
  write("accounts.tsv", "totp\tShop\tann\tJBSWY3DPEHPK3PXP\tSHA1\t6\t30\n"
                        "totp\tBüro\tbea\tGEZDGNBVGY3TQOJQ\tSHA512\t8\t60\n");
  ASSERT_EQ(0, std::system(("python3 '" + script + "' write '" + path("accounts.tsv") + "' '" +
                            path("vault.json") + "' --password 'phone pw'")
                               .c_str()));
  load(existing);
  {
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    importBackup(path("vault.json"),
                 {{whenUp(backupPasswordTitle), [] { enterPassword("wrong"); }}});
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_EQ(backupResultText(BackupResult::wrongPassword), boxes.text);
    EXPECT_EQ(existing, read());
  }
  importBackup(path("vault.json"),
               {{whenUp(backupPasswordTitle), [] { enterPassword("phone pw"); }},
                {whenUp(importTitle), [] {
                   const std::vector<std::string> rows = rowsOf(modalClient());
                   ASSERT_EQ(2u, rows.size());
                   EXPECT_EQ("Shop:ann: add", rows[0].substr(0, 13));
                   EXPECT_EQ("Büro:bea: add", rows[1].substr(0, 14));
                   press(Qt::Key_Return);
                 }}});
  waitFor([] { return visibleWindow(importTitle) == nullptr; });
  EXPECT_EQ(existing + "Shop:ann:JBSWY3DPEHPK3PXP\r\nBüro:bea:GEZDGNBVGY3TQOJQ;SHA512,8,60\r\n",
            read());
}
