#pragma once
// The file dialog driven as a user drives it: the path typed into its name field, then Enter.
#include <QFileDialog>

#include <string>

#include "gui/support/gui_test.h"

namespace gui {

// True once a file dialog is up and active, ready for keys.
inline bool fileDialogUp() {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (qobject_cast<QFileDialog *>(widget) != nullptr && widget->isVisible() &&
        QApplication::activeWindow() == widget)
      return true;
  return false;
}

// Types a path into the file dialog that is up and confirms it.
inline void answerFileDialog(const std::string &path) {
  press(Qt::Key_A, Qt::ControlModifier);
  type(QString::fromStdString(path));
  if (QApplication::activePopupWidget() != nullptr) press(Qt::Key_Escape);  // the completion
  press(Qt::Key_Return);
}

}  // namespace gui
