// Accounts out through real input: File > Show QR code (the picture read back by a QR reader),
// Copy URI and Export..., each behind the current-password check when a password is in force.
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
  const std::string sealed =
      header + "only:" +
      referenceSeal(referenceKey(password, unbase32("GEZDGNBVGY3TQOJQGEZDGNBVGY").data(), 1000),
                    unbase32("JBSWY3DPEHPK3PXP")) +
      "\r\n";
  unlocked(sealed, password, 1);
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
    pick(Qt::Key_E);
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
           [] { pick(Qt::Key_E); });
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
           [] { pick(Qt::Key_E); });
  EXPECT_EQ("kavrin-export.txt", std::filesystem::path(proposed).filename().string());
  EXPECT_NE(std::string::npos, refusal.find("is the entry file")) << refusal;
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(file, read());
  EXPECT_EQ((std::vector<std::string>{"plain", "Shop:ann b"}), listItems());
}
