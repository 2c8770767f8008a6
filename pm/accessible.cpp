// What assistive technology reads of a window: Qt hands a widget's accessible name and
// description to AT-SPI (when the desktop asks for it, or QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
#include "pm/pm_qt.h"

namespace {

// Qt tells the screen reader of every change it is given, the same text again included; the
// code window sets its text once a second, so only a text that differs goes on.
void setIfChanged(QWidget *widget, PCSZ bytes, bool name) {
  if (bytes == nullptr) return;
  const QString text = pmTextFromBytes(bytes);
  if (name && widget->accessibleName() != text) widget->setAccessibleName(text);
  if (!name && widget->accessibleDescription() != text) widget->setAccessibleDescription(text);
}

}  // namespace

BOOL pmSetAccessibleText(HWND hwnd, PCSZ name, PCSZ description) {
  QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr) return FALSE;
  setIfChanged(widget, name, true);
  setIfChanged(widget, description, false);
  return TRUE;
}
