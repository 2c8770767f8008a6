// Accounts out through real input: File > Show QR code (the picture read back by a QR reader),
// Copy URI and Export > Links... and Aegis vault..., each behind the current-password check
// when a password is in force.
#include <sys/stat.h>

#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "commands/export_commands.h"
#include "commands/unlock.h"
#include "gui/support/file_dialog_support.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "gui/support/password_support.h"
#include "qr/qr_code.h"
#include "ui/clipboard.h"
#include "ui/code_window.h"
#include "ui/qr_window.h"

using namespace gui;

namespace {
constexpr char qrTitle[] = "QR code";
constexpr char vaultTitle[] = "Password of the exported vault";
const std::string file =
    "# mine\r\n"
    "plain:JBSWY3DPEHPK3PXP\r\n"
    "Shop:ann b:MZXW6YTBOI;sha512,8,60\r\n";
const char *const uris[] = {
    "otpauth://totp/plain?secret=JBSWY3DPEHPK3PXP",
    "otpauth://totp/Shop:ann%20b?secret=MZXW6YTBOI&issuer=Shop&algorithm=SHA512&digits=8&period=60",
};
constexpr char password[] = "secret words";
const std::string header = "#KDF 1000 GEZDGNBVGY3TQOJQGEZDGNBVGY\r\n";

// One account sealed under password, as the reference seals it.
std::string sealedFile() {
  return header + "only:" +
         referenceSeal(referenceKey(password, unbase32("GEZDGNBVGY3TQOJQGEZDGNBVGY").data(), 1000),
                       unbase32("JBSWY3DPEHPK3PXP")) +
         "\r\n";
}

// The codes a QR reader finds in a window as it is drawn now.
std::vector<std::string> codesIn(QWidget *window) {
  QImage picture = window->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  GreyImage grey{picture.constBits(), picture.width(), picture.height(),
                 int32_t(picture.bytesPerLine())};
  static QrText found[maxQrTexts];
  const int n = decodeQrCodes(grey, found, maxQrTexts);
  std::vector<std::string> texts;
  for (int i = 0; i < n; i++) texts.emplace_back(found[i].text, size_t(found[i].length));
  return texts;
}

class ExportTest : public MainWindowTest {
 public:
  // File and the item with that mnemonic.
  static void pick(Qt::Key item) {
    ASSERT_NE(nullptr, openMenu(Qt::Key_F));
    press(item);
  }

  // File > Export, then the item with that mnemonic.
  static void pickExport(Qt::Key item) {
    QMenu *file = openMenu(Qt::Key_F);
    ASSERT_NE(nullptr, file);
    press(Qt::Key_E);
    ASSERT_TRUE(waitFor([file] {
      QWidget *popup = QApplication::activePopupWidget();
      return popup != nullptr && popup != file;
    }));
    press(item);
  }

  // The name the save dialog that is up proposes.
  static std::string proposedName() {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
        return std::filesystem::path(dialog->selectedFiles().value(0).toStdString())
            .filename()
            .string();
    return "";
  }
};

}  // namespace

// The window's picture reads back as the entry's URI, the name under it; Enter closes it.
TEST_F(ExportTest, ShowQrCodeDrawsTheEntrysUriReadableByAQrReader) {
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    load(file, index);
    whileWindowOpen(
        qrTitle,
        [index](HWND) {
          QWidget *window = visibleWindow(qrTitle);
          EXPECT_EQ(std::vector<std::string>{uris[index]}, codesIn(window));
          EXPECT_EQ(std::string(entryTable.entries[index].name), qrNameShown);
          press(Qt::Key_Return);
        },
        [] { pick(Qt::Key_R); });
  }
}

// The URI holds the secret: marked for clipboard managers to skip, and gone once its time is up.
TEST_F(ExportTest, CopyUriPutsTheSelectedEntrysUriOnTheClipboard) {
  const ULONG configured = clipboardClearSeconds;
  clipboardClearSeconds = 2;
  load(file, 1);
  QApplication::clipboard()->clear();
  pick(Qt::Key_C);
  EXPECT_TRUE(waitFor([] { return QApplication::clipboard()->text() == uris[1]; }))
      << QApplication::clipboard()->text().toStdString();
  const QMimeData *copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->data("x-kde-passwordManagerHint"), "secret");
  EXPECT_TRUE(waitFor([] { return QApplication::clipboard()->text().isEmpty(); }));
  clipboardClearSeconds = configured;
}

// With a password in force, the one given at start is asked for first; a different one shows
// and copies nothing.
TEST_F(ExportTest, ShowingOrCopyingUnderAPasswordAsksForItFirst) {
  unlocked(sealedFile(), password, 1);
  ASSERT_EQ(1, entryTable.count);
  QApplication::clipboard()->setText("before");
  runWhile({{whenUp(currentTitle), [] { enterPassword("wrong"); }},
            {[] { return openMessageBox() != nullptr; },
             [] { QTest::keyClick(openMessageBox(), Qt::Key_Return); }}},
           [] { pick(Qt::Key_C); });
  EXPECT_EQ("before", QApplication::clipboard()->text().toStdString());
  runWhile({{whenUp(currentTitle), [] { enterPassword(password); }}}, [] { pick(Qt::Key_C); });
  EXPECT_TRUE(waitFor([] {
    return QApplication::clipboard()->text() == "otpauth://totp/only?secret=JBSWY3DPEHPK3PXP";
  }));
}

// Export asks first, then writes a file of the user's alone with a URI a line.
TEST_F(ExportTest, ExportWritesEveryUriToAPrivateFileAfterTheWarning) {
  load(file);
  const std::string target = path("export.txt");
  // No to the warning: no dialog, no file.
  {
    BoxSeen boxes;
    answerBoxes(QMessageBox::No, &boxes);
    pickExport(Qt::Key_L);
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_NE(std::string::npos, boxes.text.find("in the clear"));
    EXPECT_EQ(QMessageBox::No, boxes.defaultButton);
  }
  struct stat status;
  EXPECT_NE(0, stat(target.c_str(), &status));
  write("export.txt", "old content that was readable by all\n");
  chmod(target.c_str(), 0644);
  runWhile({{[] { return openMessageBox() != nullptr; },
             [] { QTest::keyClick(openMessageBox(), Qt::Key_Y); }},
            {fileDialogUp, [target] { answerFileDialog(target); }},
            {[] { return openMessageBox() != nullptr; },
             [] { QTest::keyClick(openMessageBox(), Qt::Key_Y); }}},
           [] { pickExport(Qt::Key_L); });
  EXPECT_EQ(std::string(uris[0]) + "\n" + uris[1] + "\n", read("export.txt"));
  ASSERT_EQ(0, stat(target.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777u);
}

// The save dialog proposes a name of its own. Given the entry file (here through a second
// name of it), it says why it will not take it and stays open; nothing is written, and the
// accounts stay in the list.
TEST_F(ExportTest, TheExportDialogNeverTakesTheEntryFile) {
  load(file);
  ASSERT_EQ(0, link(dataFilePath, path("same-file.txt").c_str()));
  std::string proposed, refusal;
  bool stillOpen = false;
  runWhile({{[] { return openMessageBox() != nullptr; },
             [] { QTest::keyClick(openMessageBox(), Qt::Key_Y); }},
            {fileDialogUp,
             [&] {
               for (QWidget *widget : QApplication::topLevelWidgets())
                 if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                   proposed = dialog->selectedFiles().value(0).toStdString();
               answerFileDialog(path("same-file.txt"));
             }},
            {[] { return openMessageBox() != nullptr; },
             [&] {
               refusal = openMessageBox()->text().toStdString();
               openMessageBox()->button(QMessageBox::Ok)->click();
             }},
            {fileDialogUp,
             [&] {
               stillOpen = true;
               press(Qt::Key_Escape);
             }}},
           [] { pickExport(Qt::Key_L); });
  EXPECT_EQ("kavrin-export.txt", std::filesystem::path(proposed).filename().string());
  EXPECT_NE(std::string::npos, refusal.find("is the entry file")) << refusal;
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(file, read());
  EXPECT_EQ((std::vector<std::string>{"plain", "Shop:ann b"}), listItems());
}

// Aegis vault... asks for the vault's password twice: two different entries are refused and
// the window stays; a password given goes on to the save dialog without the warning, which
// only both fields left empty (a vault in the clear) bring. Nothing is written here.
TEST_F(ExportTest, AegisVaultAsksForItsPasswordTwiceAndWarnsOnlyWithoutOne) {
  load(file);
  {  // a mismatch, then Esc
    BoxSeen boxes;
    answerBoxes(QMessageBox::Ok, &boxes);
    runWhile({{whenUp(vaultTitle), [] { enterPassword("one words", "two words"); }},
              {[&boxes] {
                 return boxes.count == 1 && openMessageBox() == nullptr && windowUp(vaultTitle);
               },
               [] { press(Qt::Key_Escape); }}},
             [] { pickExport(Qt::Key_A); });
    EXPECT_EQ("The two entries are different.", boxes.text);
    EXPECT_FALSE(fileDialogUp());
    EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
  }
  {  // the same twice: no warning, the dialog proposes a vault's name; Esc there
    BoxSeen boxes;
    answerBoxes(QMessageBox::No, &boxes);
    std::string proposed;
    runWhile({{whenUp(vaultTitle), [] { enterPassword("vault words", "vault words"); }},
              {fileDialogUp,
               [&proposed] {
                 proposed = proposedName();
                 press(Qt::Key_Escape);
               }}},
             [] { pickExport(Qt::Key_A); });
    EXPECT_EQ(0, boxes.count) << boxes.text;
    EXPECT_EQ("kavrin-export.aegis.json", proposed);
    EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
  }
  {  // both empty: the warning, and No ends it before any dialog
    BoxSeen boxes;
    answerBoxes(QMessageBox::No, &boxes);
    runWhile({{whenUp(vaultTitle), [] { press(Qt::Key_Return); }}},
             [] { pickExport(Qt::Key_A); });
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_NE(std::string::npos, boxes.text.find("in the clear")) << boxes.text;
    EXPECT_EQ(QMessageBox::No, boxes.defaultButton);
    EXPECT_FALSE(fileDialogUp());
  }
  EXPECT_EQ(file, read());
  EXPECT_FALSE(exists("kavrin-export.aegis.json"));
}

// Under a master password the one given at start is asked for before the vault's own; a
// different one ends the export there.
TEST_F(ExportTest, AegisVaultUnderAPasswordAsksForItFirst) {
  unlocked(sealedFile(), password);
  bool vaultAsked = false;
  QObject watcher;
  when(&watcher, [] { return windowUp(vaultTitle); },
       [&vaultAsked] {
         vaultAsked = true;
         press(Qt::Key_Escape);
       });
  runWhile({{whenUp(currentTitle), [] { enterPassword("wrong"); }},
            {[] { return openMessageBox() != nullptr; },
             [] { QTest::keyClick(openMessageBox(), Qt::Key_Return); }}},
           [] { pickExport(Qt::Key_A); });
  EXPECT_FALSE(vaultAsked);
  runWhile({{whenUp(currentTitle), [] { enterPassword(password); }},
            {[&vaultAsked] { return vaultAsked; }, [] {}}},
           [] { pickExport(Qt::Key_A); });
  EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
}
