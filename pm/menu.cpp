// Menus built at run time: a non-native QMenuBar in the frame and QMenu submenus.
// "~" marks the mnemonic and the text after a tab is the key label at the right edge; no
// shortcut is ever installed, because the keys come to the window as WM_CHAR.
#include "pm/pm_qt.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr char textProperty[] = "pmText";  // the bytes an item was given

// Goes depth first in the menu's order, trying an item's own id before its submenu's items, so the
// first of duplicate ids wins. An action without data is passed over, since its empty value would
// read as 0 and match id 0.
QAction *findItem(const QWidget *menu, USHORT id, bool searchSubmenus) {
  for (QAction *action : menu->actions()) {
    if (action->data().isValid() && action->data().toUInt() == id) return action;
    const QMenu *submenu = QMenu::menuInAction(action);
    if (searchSubmenus && submenu != nullptr) {
      if (QAction *found = findItem(submenu, id, true)) return found;
    }
  }
  return nullptr;
}

// Posted rather than sent, so that the frame takes the command from its queue after Qt's triggered
// signal has returned.
void postCommand(HWND menu, USHORT id) {
  const HWND frame = pmFrameOf(menu);
  if (frame != NULLHANDLE)
    WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// Serves menu bars and popups alike, as both hold their items as QWidget actions. A refused item
// answers MIT_END in 16 bits, 0xFFFF, before anything is added.
MRESULT insertItem(HWND hwnd, QWidget *menu, const MENUITEM *item, PCSZ text) {
  if (item == nullptr) return MRFROMSHORT(static_cast<USHORT>(MIT_END));
  const QString shown = pmMnemonicText(pmTextFromBytes(text));
  QAction *action;
  if (item->afStyle & MIS_SUBMENU) {
    // The submenu must already exist as a popup; a menu bar's handle fails this cast. The submenu
    // owns its action, so none is created here.
    auto *submenu = qobject_cast<QMenu *>(pmWidgetOf(item->hwndSubMenu));
    if (submenu == nullptr) return MRFROMSHORT(static_cast<USHORT>(MIT_END));
    submenu->setTitle(shown);
    action = submenu->menuAction();
  } else if (item->afStyle & MIS_SEPARATOR) {
    action = new QAction(menu);
    action->setSeparator(true);
  } else {
    action = new QAction(shown, menu);
    const USHORT id = item->id;
    // The id is copied because the caller's MENUITEM need not outlive this call, while the action
    // may fire much later. With menu as the context, the connection ends when the menu is
    // destroyed.
    QObject::connect(action, &QAction::triggered, menu, [hwnd, id] { postCommand(hwnd, id); });
  }
  action->setData(static_cast<unsigned>(item->id));
  // Kept because the shown text is already converted for Qt; queryItemText answers from these
  // bytes.
  action->setProperty(textProperty, QByteArray(text != nullptr ? text : ""));
  action->setEnabled((item->afAttribute & MIA_DISABLED) == 0);
  const QList<QAction *> actions = menu->actions();
  // A negative position or one past the last item appends: with 3 items, 1 goes before the second,
  // while -1, 3 and 7 go to the end.
  const bool atEnd = item->iPosition < 0 || item->iPosition >= actions.size();
  menu->insertAction(atEnd ? nullptr : actions[item->iPosition], action);
  return MRFROMLONG(static_cast<ULONG>(menu->actions().indexOf(action)));
}

MRESULT setItemAttribute(QWidget *menu, MPARAM mp1, MPARAM mp2) {
  QAction *action = findItem(menu, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != FALSE);
  if (action == nullptr) return MRFROMLONG(FALSE);
  const USHORT mask = SHORT1FROMMP(mp2);
  const USHORT value = SHORT2FROMMP(mp2);
  // Only bits in the mask may change: mask 0x4000 with value 0 enables the item, mask 0 leaves it
  // alone. Other attributes are ignored, yet the answer is still TRUE.
  if (mask & MIA_DISABLED) action->setEnabled((value & MIA_DISABLED) == 0);
  return MRFROMLONG(TRUE);
}

MRESULT queryItemAttribute(QWidget *menu, MPARAM mp1, MPARAM mp2) {
  const QAction *action = findItem(menu, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != FALSE);
  if (action == nullptr) return MRFROMLONG(0);
  const USHORT attributes = action->isEnabled() ? 0 : MIA_DISABLED;
  return MRFROMLONG(attributes & SHORT1FROMMP(mp2));
}

MRESULT queryItemText(QWidget *menu, MPARAM mp1, MPARAM mp2) {
  // Submenus are always searched, since the high half of mp1 holds the buffer size here and leaves
  // no room for a flag.
  const QAction *action = findItem(menu, SHORT1FROMMP(mp1), true);
  if (action == nullptr) return MRFROMLONG(0);
  const QByteArray bytes = action->property(textProperty).toByteArray();
  return MRFROMLONG(
      static_cast<ULONG>(pmCopyOut(bytes, SHORT2FROMMP(mp1), static_cast<PCH>(PVOIDFROMMP(mp2)))));
}

}  // namespace

HWND pmCreateMenu(PmWindow *parent, ULONG style, HWND owner, ULONG id) {
  const HWND parentHandle = parent->handle;
  QWidget *parentWidget = parent->widget;
  if (style & MS_ACTIONBAR) {
    // Tested before pmNewWindow, so that a parent which is no frame is refused with no window
    // made.
    auto *frameWidget = dynamic_cast<PmFrameWidget *>(parentWidget);
    if (frameWidget == nullptr) return NULLHANDLE;
    PmWindow *w = pmNewWindow(PmKind::menuBar, parentHandle, owner, id, style, pmMenuProc);
    if (w == nullptr) return NULLHANDLE;
    auto *bar = new QMenuBar(frameWidget);
    bar->setNativeMenuBar(false);  // inside the window on every desktop, as the layout expects
    pmBindWidget(w, bar);
    frameWidget->setMenuBar(bar);
    bar->setVisible((style & WS_VISIBLE) != 0);
    return w->handle;
  }
  PmWindow *w = pmNewWindow(PmKind::menu, parentHandle, owner, id, style, pmMenuProc);
  if (w == nullptr) return NULLHANDLE;
  const HWND hwnd = w->handle;
  auto *menu = new QMenu(parentWidget);
  pmBindWidget(w, menu);
  // Sent before the popup is drawn, so that the window can enable and disable its items.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [hwnd] {
    // Looked up again by handle each time the menu opens, so the lambda holds no pointer to a
    // window record.
    const PmWindow *shown = pmWindow(hwnd);
    const HWND frame = pmFrameOf(hwnd);
    if (shown != nullptr && frame != NULLHANDLE)
      WinSendMsg(frame, WM_INITMENU, MPFROMSHORT(static_cast<USHORT>(shown->id)), MPFROMHWND(hwnd));
  });
  return hwnd;
}

MRESULT pmMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QWidget *menu = pmWidgetOf(hwnd);
  if (menu == nullptr) return nullptr;
  switch (msg) {
    case MM_INSERTITEM:
      return insertItem(hwnd, menu, static_cast<const MENUITEM *>(PVOIDFROMMP(mp1)),
                        static_cast<PCSZ>(PVOIDFROMMP(mp2)));
    case MM_SETITEMATTR: return setItemAttribute(menu, mp1, mp2);
    case MM_QUERYITEMATTR: return queryItemAttribute(menu, mp1, mp2);
    case MM_QUERYITEMTEXT: return queryItemText(menu, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
