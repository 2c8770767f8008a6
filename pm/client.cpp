// Windows of registered classes: Qt's events on their widget become the class's messages.
#include "pm/pm_qt.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QResizeEvent>

PmClientWidget::PmClientWidget(HWND handle, ULONG style, QWidget *parent)
    : QWidget(parent), hwnd(handle), classStyle(style) {
  // A click on the bare client gives it the focus, and its WM_SETFOCUS decides where it goes.
  setFocusPolicy(Qt::ClickFocus);
}

void PmClientWidget::paintEvent(QPaintEvent *event) { pmPaintWindow(hwnd, this, event->rect()); }

void PmClientWidget::resizeEvent(QResizeEvent *event) {
  // Children keep their distance from the lower edge, which moves in Qt's coordinates.
  pmPlaceChildrenOf(hwnd);
  if (classStyle & CS_SIZEREDRAW) update();
  const QSize before = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
  const QSize now = event->size();
  WinSendMsg(
      hwnd, WM_SIZE,
      MPFROM2SHORT(static_cast<USHORT>(before.width()), static_cast<USHORT>(before.height())),
      MPFROM2SHORT(static_cast<USHORT>(now.width()), static_cast<USHORT>(now.height())));
}

void PmClientWidget::focusInEvent(QFocusEvent *) {
  WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(TRUE));
}

void PmClientWidget::focusOutEvent(QFocusEvent *) {
  WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(hwnd), MPFROMSHORT(FALSE));
}

void PmClientWidget::keyPressEvent(QKeyEvent *event) {
  // Keys that a child let pass travel up here too; only the client's own keys are its WM_CHAR.
  MPARAM mp1, mp2;
  if (!hasFocus() || !pmCharFromKey(event, &mp1, &mp2)) {
    event->ignore();
    return;
  }
  WinSendMsg(hwnd, WM_CHAR, mp1, mp2);
}

bool PmClientWidget::focusNextPrevChild(bool) { return false; }

HWND pmCreateClient(PmWindow *parent, PCSZ className, PCSZ text, ULONG style, HWND owner, ULONG id,
                    PVOID) {
  PFNWP procedure;
  ULONG classStyle;
  if (!pmFindClass(className, &procedure, &classStyle)) return NULLHANDLE;
  const HWND parentHandle = parent->handle;
  QWidget *parentWidget = parent->widget;
  PmWindow *w = pmNewWindow(PmKind::client, parentHandle, owner, id, style, procedure);
  if (w == nullptr) return NULLHANDLE;
  auto *widget = new PmClientWidget(w->handle, classStyle, parentWidget);
  pmBindWidget(w, widget);
  pmRememberText(w, text, pmTextFromBytes(text));
  return w->handle;
}
