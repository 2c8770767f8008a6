// The file dialog on QFileDialog: modal to the application over the owner's frame.
#include "pm/pm_qt.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

namespace {

// The path's bytes as the file system takes them; what szFullFile carries.
QByteArray bytesOf(const QString &path) { return QFile::encodeName(path); }

bool fits(const QString &path) { return bytesOf(path).size() < static_cast<qsizetype>(CCHMAXPATH); }

// Refuses a path that szFullFile cannot carry while the user can still choose another: cut,
// it would name some other file.
class PmFileDialog : public QFileDialog {
 public:
  PmFileDialog(QWidget *parent, PCSZ (*refuse)(PCSZ)) : QFileDialog(parent), refuse(refuse) {}

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    const bool file = !files.isEmpty() && !QFileInfo(files.first()).isDir();
    PCSZ refusal = nullptr;
    if (file && fits(files.first()) && refuse != nullptr)
      refusal = refuse(bytesOf(files.first()).constData());
    if (file && !fits(files.first())) {
      QMessageBox::warning(this, windowTitle(),
                           QStringLiteral("The path of this file is too long: the program takes "
                                          "at most %1 bytes.")
                               .arg(CCHMAXPATH - 1));
    } else if (refusal != nullptr) {
      QMessageBox::warning(this, windowTitle(), pmTextFromBytes(refusal));
    } else {
      QFileDialog::accept();  // may ask first: a file that is missing, or one to replace
    }
    // Still open after a box: active again, with the keyboard in it, as after a message box;
    // without a window manager nobody else would do it.
    if (isVisible()) {
      activateWindow();
      QApplication::setActiveWindow(this);
    }
  }

 private:
  PCSZ (*refuse)(PCSZ);
};

}  // namespace

HWND WinFileDlg(HWND, HWND owner, FILEDLG *dialog) {
  if (dialog == nullptr || dialog->cbSize != sizeof(FILEDLG)) return NULLHANDLE;
  pmEnsureLayer();
  const bool save = (dialog->fl & FDS_SAVEAS_DIALOG) != 0;
  dialog->lReturn = DID_CANCEL;
  if (pmDialogsCancelled()) return HWND_DESKTOP;  // a lock under way: cancelled unshown

  QWidget *ownerWidget = pmWidgetOf(owner);
  QWidget *ownerWindow = ownerWidget != nullptr ? ownerWidget->window() : nullptr;
  PmFileDialog box(ownerWindow, dialog->pfnRefuse);
  // Qt's own dialog rather than the desktop's: the same on every desktop, and one that the
  // keyboard reaches through Qt, as every other window of the program.
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setWindowModality(Qt::ApplicationModal);
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  box.setWindowTitle(dialog->pszTitle != nullptr ? pmTextFromBytes(dialog->pszTitle)
                     : save                      ? QStringLiteral("Save As")
                                                 : QStringLiteral("Open"));
  if (dialog->pszOKButton != nullptr)
    box.setLabelText(QFileDialog::Accept, pmTextFromBytes(dialog->pszOKButton));
  if (dialog->pszIType != nullptr) box.setNameFilter(pmTextFromBytes(dialog->pszIType));
  const size_t proposedLength = strnlen(dialog->szFullFile, CCHMAXPATH);
  if (proposedLength > 0 && proposedLength < CCHMAXPATH) {
    const QString proposed = QFile::decodeName(QByteArray(dialog->szFullFile, proposedLength));
    if (QFileInfo(proposed).isDir())
      box.setDirectory(proposed);
    else
      box.selectFile(proposed);
  }

  pmWakeIfQueued();  // messages keep moving while the dialog's own loop runs
  box.show();
  if (dialog->fl & FDS_CENTER) pmCentreOver(&box, ownerWindow);
  box.activateWindow();
  QApplication::setActiveWindow(&box);
  const bool chosen = box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty();
  // The owner's window active again, as after a message box.
  if (ownerWindow != nullptr && ownerWindow->isVisible())
    QApplication::setActiveWindow(ownerWindow);

  if (chosen) {
    const QByteArray path = bytesOf(box.selectedFiles().first());
    if (path.size() < static_cast<qsizetype>(CCHMAXPATH)) {
      std::memcpy(dialog->szFullFile, path.constData(), static_cast<size_t>(path.size()));
      dialog->szFullFile[path.size()] = '\0';
      dialog->lReturn = DID_OK;
    }
  }
  const HWND frame = pmFrameOf(owner);
  return frame != NULLHANDLE ? frame : HWND_DESKTOP;
}
