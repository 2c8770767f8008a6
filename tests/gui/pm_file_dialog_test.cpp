// The file dialog: a path typed into its file name field and Enter choose the file, Esc
// refuses; open takes only a file that exists, save-as asks before replacing one; a path too
// long for szFullFile is refused in the dialog; the path comes back as the file system's bytes.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {
// The file dialog once it is up and its file name field has the keyboard.
QFileDialog *openFileDialog() {
  auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible() || QApplication::activeWindow() != dialog)
    return nullptr;
  auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  return field != nullptr && dialog->isAncestorOf(field) ? dialog : nullptr;
}

class FileDialogTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
    showFrame(frame);
    ASSERT_TRUE(gui::waitFor([this] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }));
  }

  QString path(const QString &name) const { return dir.filePath(name); }

  void touch(const QString &name) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }

  // Runs the dialog; steps run inside it once it is up (each after the previous one's box
  // or the dialog itself is up again).
  HWND run(ULONG flags, std::vector<gui::Step> steps, PCSZ title = nullptr,
           PCSZ filter = "Images (*.png *.jpg *.jpeg)") {
    dialog = FILEDLG{};
    dialog.cbSize = sizeof dialog;
    dialog.fl = flags | FDS_CENTER;
    dialog.pszTitle = title;
    dialog.pszIType = filter;
    gui::runSteps(qApp, std::move(steps));
    return WinFileDlg(HWND_DESKTOP, client, &dialog);
  }

  static gui::Step typePath(const QString &file) {
    return {[] { return openFileDialog() != nullptr; },
            [file] {
              gui::retype(file);
              gui::press(Qt::Key_Return);
            }};
  }
  static gui::Step escape() {
    return {[] { return openFileDialog() != nullptr; }, [] { gui::press(Qt::Key_Escape); }};
  }
  // Answers the box that the dialog put up over itself with a button.
  static gui::Step answerBox(QMessageBox::StandardButton button, std::string *text) {
    return {[] { return gui::openMessageBox() != nullptr; },
            [button, text] {
              QMessageBox *box = gui::openMessageBox();
              *text = box->text().toStdString();
              QTest::mouseClick(box->button(button), Qt::LeftButton);
            }};
  }

  QTemporaryDir dir;
  HWND frame = NULLHANDLE, client = NULLHANDLE;
  FILEDLG dialog{};
};

TEST_F(FileDialogTest, OpenTakesTheTypedPathOfAFileThatExists) {
  for (const QString &name : {QStringLiteral("code.png"), QStringLiteral("clé QR.jpg")}) {
    SCOPED_TRACE(name.toStdString());
    touch(name);
    QString title, filter;
    bool modal = false, over = false, open = false;
    const HWND ran = run(FDS_OPEN_DIALOG,
                         {{[] { return openFileDialog() != nullptr; },
                           [&] {
                             QFileDialog *box = openFileDialog();
                             title = box->windowTitle();
                             filter = box->selectedNameFilter();
                             modal = box->windowModality() == Qt::ApplicationModal;
                             over = box->parentWidget() == pmWidgetOf(frame);
                             open = box->acceptMode() == QFileDialog::AcceptOpen;
                           }},
                          typePath(path(name))},
                         "Import from a picture");
    EXPECT_NE(ran, NULLHANDLE);
    EXPECT_EQ(title, "Import from a picture");
    EXPECT_EQ(filter, "Images (*.png *.jpg *.jpeg)");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(over);
    EXPECT_TRUE(open);
    EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_EQ(std::string(dialog.szFullFile), QFile::encodeName(path(name)).toStdString());
    EXPECT_TRUE(gui::waitFor([this] { return WinQueryActiveWindow(HWND_DESKTOP) == frame; }));
  }
}

TEST_F(FileDialogTest, EscRefusesAndOpenRefusesAMissingFile) {
  const HWND ran = run(FDS_OPEN_DIALOG, {escape()});
  EXPECT_NE(ran, NULLHANDLE);
  EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_CANCEL));

  // The missing file is refused with a box; the dialog stays until Esc.
  std::string said;
  run(FDS_OPEN_DIALOG,
      {typePath(path("missing.png")), answerBox(QMessageBox::Ok, &said), escape()});
  EXPECT_NE(said.find("not found"), std::string::npos) << said;
  EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_CANCEL));
}

TEST_F(FileDialogTest, SaveAsTakesANewNameAndAsksBeforeReplacingAFile) {
  QString title;
  bool save = false;
  run(FDS_SAVEAS_DIALOG, {{[] { return openFileDialog() != nullptr; },
                           [&] {
                             title = openFileDialog()->windowTitle();
                             save = openFileDialog()->acceptMode() == QFileDialog::AcceptSave;
                           }},
                          typePath(path("new.png"))});
  EXPECT_EQ(title, "Save As");
  EXPECT_TRUE(save);
  EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_EQ(std::string(dialog.szFullFile), QFile::encodeName(path("new.png")).toStdString());

  // An existing file: No keeps the dialog, Yes takes the file.
  touch("old.png");
  std::string asked;
  run(FDS_SAVEAS_DIALOG, {typePath(path("old.png")), answerBox(QMessageBox::No, &asked), escape()});
  EXPECT_NE(asked.find("already exists"), std::string::npos) << asked;
  EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_CANCEL));
  run(FDS_SAVEAS_DIALOG, {typePath(path("old.png")), answerBox(QMessageBox::Yes, &asked)});
  EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_EQ(std::string(dialog.szFullFile), QFile::encodeName(path("old.png")).toStdString());
}

// A path that szFullFile cannot carry whole: refused in the dialog, never cut to another name.
TEST_F(FileDialogTest, APathTooLongForTheProgramIsRefusedInTheDialog) {
  const QString name = QString(250 - dir.path().size() % 10, 'q') + ".png";
  ASSERT_GE(QFile::encodeName(path(name)).size(), static_cast<qsizetype>(CCHMAXPATH));
  touch(name);
  for (const ULONG mode : {FDS_OPEN_DIALOG, FDS_SAVEAS_DIALOG}) {
    SCOPED_TRACE(mode == FDS_OPEN_DIALOG ? "open" : "save as");
    std::string said;
    std::memset(dialog.szFullFile, 0, sizeof dialog.szFullFile);
    run(mode, {typePath(path(name)), answerBox(QMessageBox::Ok, &said), escape()});
    EXPECT_NE(said.find("too long"), std::string::npos) << said;
    EXPECT_EQ(dialog.lReturn, static_cast<LONG>(DID_CANCEL));
  }
}

}  // namespace
