// Closing the toolkit's modal windows as if cancelled, for a lock.
#include "pm/pm_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {
bool cancelling;  // open dialogs were closed; new ones answer cancelled at once
}  // namespace

void pmCancelDialogs(BOOL cancel) {
  cancelling = cancel != FALSE;
  if (!cancelling || QApplication::instance() == nullptr) return;
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    auto *dialog = qobject_cast<QDialog *>(widget);
    if (dialog == nullptr || !dialog->isVisible()) continue;
    // A box's refusing button, so that its answer is the one Esc gives.
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (box != nullptr && box->escapeButton() != nullptr)
      box->escapeButton()->click();
    else
      dialog->reject();
  }
}

BOOL pmDialogsCancelled() { return cancelling ? TRUE : FALSE; }
