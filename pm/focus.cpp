// Focus and activation.
#include "pm/pm_qt.h"

#include <QApplication>

BOOL WinSetFocus(HWND, HWND hwnd) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  QWidget *target = w->widget;
  // A frame passes the focus to its client.
  if (w->kind == PmKind::frame && pmWidgetOf(w->client) != nullptr) target = pmWidgetOf(w->client);
  // In a window that is not active (or not yet shown) this only marks the widget, which
  // Qt then focuses when the window becomes active.
  target->setFocus(Qt::OtherFocusReason);
  // The windows move the focus for the keyboard's sake (Tab, a default button, a field
  // that is wrong), so it must show: styles draw the focus frame only in a window marked
  // as having had its focus moved from the keyboard, which Qt marks only for its own Tab.
  target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  return TRUE;
}

HWND WinQueryFocus(HWND) { return pmHandleOf(QApplication::focusWidget()); }

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr) return FALSE;
  QWidget *window = widget->window();
  window->raise();
  window->activateWindow();
  // Qt hears of the activation only from the platform, later; the windows expect the focus
  // back in place on return, so make it so now (the widget that last had it in that window).
  QApplication::setActiveWindow(window);
  return TRUE;
}

HWND WinQueryActiveWindow(HWND) { return pmFrameOf(pmHandleOf(QApplication::activeWindow())); }
