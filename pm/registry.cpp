// The handle table: every window of the layer is one record, looked up by handle on every
// call and message. A handle holds a serial number beside its slot, so a handle of a destroyed
// window never names a later one: messages for it are simply dropped.
#include "pm/pm_qt.h"

#include <QPointer>
#include <QVariant>
#include <cstring>

namespace {

PmWindow windows[pmMaxWindows];
HWND nextSerial = 1;  // raised for every window, part of its handle

struct WindowClass {
  char name[64];
  PFNWP procedure;
  ULONG style;
};
constexpr int maxClasses = 16;
WindowClass classes[maxClasses];
int classCount = 0;

constexpr char handleProperty[] = "pmHandle";

bool isControlClass(PCSZ name) {
  return std::strcmp(name, WC_LISTBOX) == 0 || std::strcmp(name, WC_ENTRYFIELD) == 0 ||
         std::strcmp(name, WC_BUTTON) == 0 || std::strcmp(name, WC_STATIC) == 0;
}

// The window, then its children and the frames it owns, parents before children.
int collectTree(HWND root, HWND *tree) {
  int count = 0;
  tree[count++] = root;
  for (int at = 0; at < count; ++at) {
    for (PmWindow &w : windows) {
      if (w.handle == 0 || w.handle == root) continue;
      const bool below = w.parent == tree[at] || (w.kind == PmKind::frame && w.owner == tree[at]);
      if (!below) continue;
      bool seen = false;
      for (int i = 0; i < count && !seen; ++i) seen = tree[i] == w.handle;
      if (!seen && count < pmMaxWindows) tree[count++] = w.handle;
    }
  }
  return count;
}

}  // namespace

PmWindow *pmWindow(HWND hwnd) {
  if (hwnd < pmFirstHandle) return nullptr;
  PmWindow &w = windows[(hwnd - pmFirstHandle) % pmMaxWindows];
  return w.handle == hwnd ? &w : nullptr;
}

PmWindow *pmNewWindow(PmKind kind, HWND parent, HWND owner, ULONG id, ULONG style,
                      PFNWP procedure) {
  for (int i = 0; i < pmMaxWindows; ++i) {
    if (windows[i].handle != 0) continue;
    PmWindow &w = windows[i];
    w = PmWindow{};
    w.handle = pmFirstHandle + nextSerial++ * pmMaxWindows + static_cast<HWND>(i);
    w.kind = kind;
    w.procedure = procedure;
    w.parent = parent;
    w.owner = owner;
    w.id = id;
    w.style = style;
    w.enabled = (style & WS_DISABLED) == 0;
    return &w;
  }
  return nullptr;
}

void pmBindWidget(PmWindow *window, QWidget *widget) {
  window->widget = widget;
  widget->setProperty(handleProperty, QVariant::fromValue<qulonglong>(window->handle));
}

QWidget *pmWidgetOf(HWND hwnd) {
  PmWindow *w = pmWindow(hwnd);
  return w != nullptr ? w->widget : nullptr;
}

HWND pmHandleOf(const QWidget *widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QVariant value = widget->property(handleProperty);
    if (value.isValid()) {
      const HWND hwnd = static_cast<HWND>(value.toULongLong());
      return pmWindow(hwnd) != nullptr ? hwnd : NULLHANDLE;
    }
  }
  return NULLHANDLE;
}

HWND pmFrameOf(HWND hwnd) {
  for (int depth = 0; depth < pmMaxWindows; ++depth) {
    PmWindow *w = pmWindow(hwnd);
    if (w == nullptr) return NULLHANDLE;
    if (w->kind == PmKind::frame) return w->handle;
    hwnd = pmWindow(w->parent) != nullptr ? w->parent : w->owner;
  }
  return NULLHANDLE;
}

bool pmFindClass(PCSZ className, PFNWP *procedure, ULONG *classStyle) {
  if (className == nullptr) return false;
  for (int i = 0; i < classCount; ++i) {
    if (std::strcmp(classes[i].name, className) != 0) continue;
    *procedure = classes[i].procedure;
    *classStyle = classes[i].style;
    return true;
  }
  return false;
}

BOOL WinRegisterClass(HAB, PCSZ className, PFNWP procedure, ULONG classStyle, ULONG) {
  if (className == nullptr || procedure == nullptr ||
      std::strlen(className) >= sizeof classes[0].name)
    return FALSE;
  int slot = 0;
  while (slot < classCount && std::strcmp(classes[slot].name, className) != 0) ++slot;
  if (slot == maxClasses) return FALSE;
  if (slot == classCount) ++classCount;
  std::strcpy(classes[slot].name, className);
  classes[slot].procedure = procedure;
  classes[slot].style = classStyle;
  return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ windowClass, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND, ULONG id, PVOID controlData, PVOID) {
  pmEnsureLayer();
  PmWindow *parentWindow = pmWindow(parent);
  if (parentWindow == nullptr || parentWindow->widget == nullptr || windowClass == nullptr)
    return NULLHANDLE;
  if (std::strcmp(windowClass, WC_MENU) == 0) return pmCreateMenu(parentWindow, style, owner, id);

  const HWND hwnd =
      isControlClass(windowClass)
          ? pmCreateControl(parentWindow, windowClass, text, style, owner, id)
          : pmCreateClient(parentWindow, windowClass, text, style, owner, id, controlData);
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr) return NULLHANDLE;
  w->x = x;
  w->y = y;
  w->cx = cx;
  w->cy = cy;
  pmPlaceChild(w);
  w->widget->setVisible((style & WS_VISIBLE) != 0);
  if (w->kind != PmKind::client) return hwnd;
  // A window of a registered class exists, placed, when it hears WM_CREATE; a true
  // answer refuses the creation.
  if (WinSendMsg(hwnd, WM_CREATE, controlData, MPVOID) != nullptr) {
    WinDestroyWindow(hwnd);
    return NULLHANDLE;
  }
  return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (pmWindow(hwnd) == nullptr) return FALSE;
  HWND tree[pmMaxWindows];
  const int count = collectTree(hwnd, tree);
  // Parents hear WM_DESTROY before their children, while every window still exists.
  for (int i = 0; i < count; ++i) WinSendMsg(tree[i], WM_DESTROY, MPVOID, MPVOID);

  // Free the records before the widgets go, so that whatever Qt sends while deleting them
  // (focus changes, hide events) finds no window and is dropped.
  QPointer<QWidget> widgets[pmMaxWindows];
  int widgetCount = 0;
  for (int i = 0; i < count; ++i) {
    PmWindow *w = pmWindow(tree[i]);
    if (w == nullptr) continue;  // a WM_DESTROY handler destroyed it already
    pmStopTimersOf(tree[i]);
    pmStopWatchesOf(tree[i]);
    pmDropMessagesFor(tree[i]);
    widgets[widgetCount++] = w->widget;
    *w = PmWindow{};
  }
  for (int i = 0; i < widgetCount; ++i) delete widgets[i].data();
  return TRUE;
}

void pmPlaceChildrenOf(HWND parent) {
  for (PmWindow &w : windows) {
    if (w.handle != 0 && w.parent == parent) pmPlaceChild(&w);
  }
}

HWND pmOwnedFrameOf(HWND owner) {
  for (const PmWindow &w : windows) {
    if (w.handle != 0 && w.kind == PmKind::frame && w.owner == owner && w.enabled &&
        w.widget->isVisible())
      return w.handle;
  }
  return NULLHANDLE;
}

void pmDestroyAllWindows() {
  for (PmWindow &w : windows) {
    if (w.handle != 0 && pmWindow(w.parent) == nullptr) WinDestroyWindow(w.handle);
  }
}

BOOL WinIsWindow(HAB, HWND hwnd) { return pmWindow(hwnd) != nullptr ? TRUE : FALSE; }

HAB WinQueryAnchorBlock(HWND hwnd) { return pmWindow(hwnd) != nullptr ? 1 : NULLHANDLE; }

HWND WinQueryWindow(HWND hwnd, LONG command) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr) return NULLHANDLE;
  if (command == QW_PARENT) return w->parent;
  if (command == QW_OWNER) return w->owner;
  return NULLHANDLE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  if (pmWindow(parent) == nullptr) return NULLHANDLE;
  for (const PmWindow &w : windows) {
    if (w.handle != 0 && w.parent == parent && w.id == id) return w.handle;
  }
  return NULLHANDLE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || index != QWS_ID) return 0;
  return static_cast<USHORT>(w->id);
}

BOOL WinSetOwner(HWND hwnd, HWND owner) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr) return FALSE;
  w->owner = owner;
  PmWindow *ownerWindow = pmWindow(owner);
  if (w->kind != PmKind::frame || ownerWindow == nullptr || ownerWindow->widget == nullptr)
    return TRUE;
  // An owned frame stays above its owner: as a Qt child window of the owner's window the
  // window manager learns it is transient for it. The program owns a frame only to run it
  // modally, and the window manager learns that only when the window is mapped: so it is
  // a window-modal dialog from the start, and the owner is blocked for the window manager
  // (which then offers the modal window when the owner is clicked) as it is for Qt's input.
  QWidget *ownerTop = ownerWindow->widget->window();
  if (!w->widget->isVisible() && w->widget->parentWidget() != ownerTop) {
    const Qt::WindowFlags kept =
        w->widget->windowFlags() &
        ~(Qt::WindowType_Mask | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    w->widget->setParent(ownerTop, kept | Qt::Dialog);
    w->widget->setWindowModality(Qt::WindowModal);
  }
  return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP procedure) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || procedure == nullptr) return nullptr;
  const PFNWP former = w->procedure;
  w->procedure = procedure;
  return former;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
  switch (msg) {
    case WM_CLOSE: WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID); return nullptr;
    case WM_CHAR: return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(FALSE));
    default: return nullptr;
  }
}
