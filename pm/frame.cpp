// Frames: a top-level window holding an optional menu bar above its client. Frame positions
// and sizes are outer ones, title bar and borders included, counted from the lower-left
// corner of the screen, as the windows compute them.
#include "pm/pm_qt.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

QRect screenRect() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 0, 0);
}

// What the window manager adds around the window; nothing until it has told us.
QMargins decorationOf(QWidget *widget) {
  const QWindow *window = widget->windowHandle();
  return window != nullptr ? window->frameMargins() : QMargins();
}

bool isFixedSize(const PmWindow *frame) { return (frame->frameFlags & FCF_SIZEBORDER) == 0; }

Qt::WindowFlags windowFlagsFor(ULONG frameFlags) {
  // Every frame keeps a close button: a window that handles WM_CLOSE can always be closed.
  // A frame with a dialog border is a dialog to the window manager, which then offers no
  // minimising or maximising whatever it makes of the hints below.
  const Qt::WindowFlags type = (frameFlags & FCF_DLGBORDER) ? Qt::Dialog : Qt::Window;
  Qt::WindowFlags flags =
      type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint;
  if (frameFlags & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
  if (frameFlags & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

MRESULT forwardToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const PmWindow *frame = pmWindow(hwnd);
  if (frame != nullptr && pmWindow(frame->client) != nullptr)
    return WinSendMsg(frame->client, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT updateFrame(HWND hwnd) {
  PmWindow *frame = pmWindow(hwnd);
  if (frame == nullptr) return nullptr;
  if (QLayout *layout = frame->widget->layout()) layout->activate();
  // The outer size stays as placed; the client gives up the room the menu bar takes.
  if (frame->placed) pmApplyPlacement(frame);
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
}

}  // namespace

PmFrameWidget::PmFrameWidget(HWND frameHandle) : frame(frameHandle) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void PmFrameWidget::setMenuBar(QWidget *bar) { layout()->setMenuBar(bar); }

void PmFrameWidget::setClient(QWidget *client) {
  static_cast<QVBoxLayout *>(layout())->addWidget(client);
}

bool PmFrameWidget::event(QEvent *event) {
  const bool result = QWidget::event(event);
  PmWindow *w = pmWindow(frame);
  if (w == nullptr) return result;
  if (event->type() == QEvent::Show) pmRefitFrame(w);
  // A disabled frame waits for the window it owns: activating it (a click, or an activation
  // the platform delivers late) brings that window forward instead.
  if (event->type() == QEvent::WindowActivate && !w->enabled &&
      pmOwnedFrameOf(frame) != NULLHANDLE) {
    const HWND owned = pmOwnedFrameOf(frame);
    QTimer::singleShot(0, this, [owned] { WinSetActiveWindow(HWND_DESKTOP, owned); });
    return result;
  }
  // A frame that is activated with no focus inside hands it to its client, as a
  // newly active frame does; the client's WM_SETFOCUS passes it on.
  if (event->type() == QEvent::WindowActivate && focusWidget() == nullptr) {
    if (QWidget *client = pmWidgetOf(w->client)) client->setFocus(Qt::ActiveWindowFocusReason);
  }
  return result;
}

void PmFrameWidget::closeEvent(QCloseEvent *event) {
  // Closing is the program's decision: the window only hears WM_CLOSE.
  event->ignore();
  const PmWindow *w = pmWindow(frame);
  if (w != nullptr && w->enabled) WinPostMsg(frame, WM_CLOSE, MPVOID, MPVOID);
}

void PmFrameWidget::keyPressEvent(QKeyEvent *event) {
  MPARAM mp1, mp2;
  if (hasFocus() && pmCharFromKey(event, &mp1, &mp2)) WinSendMsg(frame, WM_CHAR, mp1, mp2);
}

void PmFrameWidget::moveEvent(QMoveEvent *event) {
  QWidget::moveEvent(event);
  if (PmWindow *w = pmWindow(frame)) pmRefitFrame(w);
}

void PmFrameWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (PmWindow *w = pmWindow(frame)) pmRefitFrame(w);
}

// The windows move the focus themselves; Qt's Tab chain must never do it.
bool PmFrameWidget::focusNextPrevChild(bool) { return false; }

MRESULT pmFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_INITMENU:
    case WM_CHAR:
    case WM_CLOSE: return forwardToClient(hwnd, msg, mp1, mp2);
    case WM_UPDATEFRAME: return updateFrame(hwnd);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

void pmApplyPlacement(PmWindow *frame) {
  QWidget *widget = frame->widget;
  const QMargins margins = decorationOf(widget);
  const SWP &p = frame->placement;
  const int width = std::max(1, static_cast<int>(p.cx) - margins.left() - margins.right());
  const int height = std::max(1, static_cast<int>(p.cy) - margins.top() - margins.bottom());
  if (isFixedSize(frame))
    widget->setFixedSize(width, height);
  else
    widget->resize(width, height);
  // move() places the outer frame of a top-level window.
  const QRect screen = screenRect();
  widget->move(screen.left() + static_cast<int>(p.x),
               screen.top() + screen.height() - static_cast<int>(p.y + p.cy));
  frame->appliedGeometry = widget->geometry();
  frame->appliedMargins = margins;
}

void pmRefitFrame(PmWindow *frame) {
  // A window manager reports its decoration only once the window is up: then the inside
  // shrinks so that the outer frame keeps the size asked.
  if (frame->kind == PmKind::frame && frame->placed &&
      decorationOf(frame->widget) != frame->appliedMargins)
    pmApplyPlacement(frame);
}

void pmQueryFramePos(PmWindow *frame, SWP *position) {
  QWidget *widget = frame->widget;
  if (frame->placed && widget->geometry() == frame->appliedGeometry) {
    *position = frame->placement;
  } else {
    // Moved or sized by the user, or never placed: what the screen shows now.
    const QRect outer = widget->frameGeometry();
    const QRect screen = screenRect();
    position->x = outer.x() - screen.left();
    position->y = screen.top() + screen.height() - (outer.y() + outer.height());
    position->cx = outer.width();
    position->cy = outer.height();
  }
  position->fl = 0;
  position->hwnd = frame->handle;
  position->hwndInsertBehind = NULLHANDLE;
  position->ulReserved1 = 0;
  position->ulReserved2 = 0;
}

void pmPlaceChild(PmWindow *window) {
  if (window->kind == PmKind::frame || window->kind == PmKind::menuBar ||
      window->kind == PmKind::menu)
    return;
  const PmWindow *parent = pmWindow(window->parent);
  if (parent == nullptr || parent->kind == PmKind::frame)
    return;  // the frame's layout places its client
  const int parentHeight = parent->widget->height();
  window->widget->setGeometry(
      static_cast<int>(window->x), parentHeight - static_cast<int>(window->y + window->cy),
      std::max(0, static_cast<int>(window->cx)), std::max(0, static_cast<int>(window->cy)));
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG *createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE, ULONG id, HWND *client) {
  pmEnsureLayer();
  PFNWP procedure;
  ULONG classStyle;
  if (parent != HWND_DESKTOP ||
      (clientClass != nullptr && !pmFindClass(clientClass, &procedure, &classStyle)))
    return NULLHANDLE;
  PmWindow *frame =
      pmNewWindow(PmKind::frame, HWND_DESKTOP, NULLHANDLE, id, frameStyle, pmFrameProc);
  if (frame == nullptr) return NULLHANDLE;
  const HWND frameHandle = frame->handle;
  frame->frameFlags = createFlags != nullptr ? *createFlags : 0;
  auto *widget = new PmFrameWidget(frameHandle);
  pmBindWidget(frame, widget);
  widget->setWindowFlags(windowFlagsFor(frame->frameFlags));
  WinSetWindowText(frameHandle, title);

  if (clientClass != nullptr) {
    const HWND clientHandle =
        pmCreateClient(frame, clientClass, nullptr, clientStyle, frameHandle, FID_CLIENT, nullptr);
    if (clientHandle == NULLHANDLE) {
      WinDestroyWindow(frameHandle);
      return NULLHANDLE;
    }
    frame->client = clientHandle;
    QWidget *clientWidget = pmWidgetOf(clientHandle);
    widget->setClient(clientWidget);
    // The client holds the focus unless its WM_CREATE gives it to a child.
    clientWidget->setFocus(Qt::OtherFocusReason);
    if (WinSendMsg(clientHandle, WM_CREATE, MPVOID, MPVOID) != nullptr) {
      WinDestroyWindow(frameHandle);
      return NULLHANDLE;
    }
    if (client != nullptr) *client = clientHandle;
  }
  if (frameStyle & WS_VISIBLE) widget->show();
  return frameHandle;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  QWidget *widget = w->widget;
  if (w->kind == PmKind::frame) {
    if (flags & (SWP_MOVE | SWP_SIZE)) {
      SWP now;
      pmQueryFramePos(w, &now);
      w->placement = now;
      if (flags & SWP_MOVE) {
        w->placement.x = x;
        w->placement.y = y;
      }
      if (flags & SWP_SIZE) {
        w->placement.cx = cx;
        w->placement.cy = cy;
      }
      w->placed = true;
      widget->winId();  // the platform window exists now, and with it what we know of margins
      pmApplyPlacement(w);
    }
  } else if (flags & (SWP_MOVE | SWP_SIZE)) {
    if (flags & SWP_MOVE) {
      w->x = x;
      w->y = y;
    }
    if (flags & SWP_SIZE) {
      w->cx = cx;
      w->cy = cy;
    }
    pmPlaceChild(w);
  }
  if (flags & SWP_SHOW) widget->show();
  if (flags & SWP_HIDE) widget->hide();
  if ((flags & SWP_ZORDER) && insertBehind == HWND_TOP) widget->raise();
  if ((flags & SWP_ZORDER) && insertBehind == HWND_BOTTOM) widget->lower();
  if ((flags & SWP_ACTIVATE) && w->kind == PmKind::frame) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP *position) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || position == nullptr || w->widget == nullptr) return FALSE;
  if (w->kind == PmKind::frame) {
    pmQueryFramePos(w, position);
    return TRUE;
  }
  const QRect g = w->widget->geometry();
  const QWidget *parent = w->widget->parentWidget();
  *position = SWP{};
  position->x = g.x();
  position->y = (parent != nullptr ? parent->height() : g.height()) - (g.y() + g.height());
  position->cx = g.width();
  position->cy = g.height();
  position->hwnd = hwnd;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL *rectangle) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || rectangle == nullptr || w->widget == nullptr) return FALSE;
  SWP position;
  WinQueryWindowPos(hwnd, &position);
  *rectangle = RECTL{0, 0, position.cx, position.cy};
  return TRUE;
}
