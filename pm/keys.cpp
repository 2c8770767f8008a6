// Keys. Every control the layer creates carries a filter that turns each key press into a
// WM_CHAR for the control's procedure, before Qt's focus chain or the control itself can
// act on it. The built-in procedure lets Qt have the keys the control uses (typing, editing
// and moving keys) and sends every other key to the control's owner: so Tab, Enter, Esc,
// Ins and the function keys reach the window whichever control holds the focus. A list box
// offers the characters typed to its owner first.
// Key releases make no message and go to Qt untouched.
#include "pm/pm_qt.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

struct VirtualKey {
  int qtKey;
  USHORT vk;
  USHORT character;  // the character the key also carries, or 0
};

const VirtualKey virtualKeys[] = {
    {Qt::Key_Backspace, VK_BACKSPACE, 8},
    {Qt::Key_Tab, VK_TAB, 9},
    {Qt::Key_Backtab, VK_BACKTAB, 0},
    {Qt::Key_Return, VK_NEWLINE, 13},
    {Qt::Key_Enter, VK_ENTER, 13},
    {Qt::Key_Escape, VK_ESC, 27},
    {Qt::Key_Space, VK_SPACE, ' '},
    {Qt::Key_PageUp, VK_PAGEUP, 0},
    {Qt::Key_PageDown, VK_PAGEDOWN, 0},
    {Qt::Key_End, VK_END, 0},
    {Qt::Key_Home, VK_HOME, 0},
    {Qt::Key_Left, VK_LEFT, 0},
    {Qt::Key_Up, VK_UP, 0},
    {Qt::Key_Right, VK_RIGHT, 0},
    {Qt::Key_Down, VK_DOWN, 0},
    {Qt::Key_Insert, VK_INSERT, 0},
    {Qt::Key_Delete, VK_DELETE, 0},
    {Qt::Key_Shift, VK_SHIFT, 0},
    {Qt::Key_Control, VK_CTRL, 0},
    {Qt::Key_Alt, VK_ALT, 0},
    {Qt::Key_F1, VK_F1, 0},
    {Qt::Key_F2, VK_F2, 0},
    {Qt::Key_F3, VK_F3, 0},
    {Qt::Key_F4, VK_F4, 0},
    {Qt::Key_F5, VK_F5, 0},
    {Qt::Key_F6, VK_F6, 0},
    {Qt::Key_F7, VK_F7, 0},
    {Qt::Key_F8, VK_F8, 0},
    {Qt::Key_F9, VK_F9, 0},
    {Qt::Key_F10, VK_F10, 0},
    {Qt::Key_F11, VK_F11, 0},
    {Qt::Key_F12, VK_F12, 0},
};

// Virtual keys that each kind of control handles itself; see controlUsesKey for characters.
const USHORT listBoxKeys[] = {VK_UP,   VK_DOWN,  VK_PAGEUP, VK_PAGEDOWN, VK_HOME, VK_END,
                              VK_LEFT, VK_RIGHT, VK_SPACE,  VK_SHIFT,    VK_CTRL, VK_ALT};
const USHORT entryFieldKeys[] = {VK_BACKSPACE, VK_DELETE, VK_LEFT,  VK_RIGHT, VK_HOME,
                                 VK_END,       VK_SPACE,  VK_SHIFT, VK_CTRL,  VK_ALT};
const USHORT buttonKeys[] = {VK_SPACE, VK_SHIFT, VK_CTRL, VK_ALT};

template <size_t n>
bool contains(const USHORT (&keys)[n], USHORT vk) {
  for (const USHORT key : keys) {
    if (key == vk) return true;
  }
  return false;
}

bool controlUsesKey(PmKind kind, USHORT flags, USHORT vk) {
  const bool virtualKey = (flags & KC_VIRTUALKEY) != 0;
  const bool character = (flags & KC_CHAR) != 0 && !virtualKey;
  switch (kind) {
    // Typing selects by first letter, when the owner left the character (pmControlChar).
    case PmKind::listBox:
      return virtualKey ? contains(listBoxKeys, vk) : character && !(flags & (KC_CTRL | KC_ALT));
    // Typing, and the editing combinations such as Ctrl+C, Ctrl+V and Ctrl+Z.
    case PmKind::entryField:
      return virtualKey ? contains(entryFieldKeys, vk) : character && !(flags & KC_ALT);
    case PmKind::button: return virtualKey && contains(buttonKeys, vk);
    default: return false;
  }
}

// A printable character without Ctrl or Alt: Space is one, Enter, Tab, Backspace and Esc
// are not.
bool typedIntoList(USHORT flags, USHORT character) {
  return (flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT)) && character >= 0x20 &&
         character != 0x7F;
}

USHORT modifierFlags(Qt::KeyboardModifiers modifiers) {
  USHORT flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= KC_CTRL;
  if (modifiers & Qt::AltModifier) flags |= KC_ALT;
  return flags;
}

// The character of a key that is not a virtual key: the text it types, or the key's own
// character when a modifier turned the text into a control code.
USHORT characterOf(const QKeyEvent *event) {
  const QString text = event->text();
  if (!text.isEmpty() && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F &&
      !text[0].isSurrogate())
    return text[0].unicode();
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return static_cast<USHORT>((event->modifiers() & Qt::ShiftModifier) ? key
                                                                        : key - Qt::Key_A + 'a');
  if (key > 0x20 && key < 0x7F) return static_cast<USHORT>(key);
  return 0;
}

class KeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *object, QEvent *event) override {
    if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
    const HWND hwnd = pmHandleOf(static_cast<QWidget *>(object));
    return hwnd != NULLHANDLE && pmDeliverControlKey(hwnd, static_cast<QKeyEvent *>(event));
  }
};

QPointer<KeyFilter> keyFilter;

}  // namespace

bool pmCharFromKey(const QKeyEvent *event, MPARAM *mp1, MPARAM *mp2) {
  USHORT flags = modifierFlags(event->modifiers());
  USHORT vk = 0;
  USHORT character = 0;
  for (const VirtualKey &key : virtualKeys) {
    if (key.qtKey != event->key()) continue;
    vk = key.vk;
    character = key.character;
    flags |= KC_VIRTUALKEY;
    break;
  }
  if (vk == 0) character = characterOf(event);
  if (character != 0) flags |= KC_CHAR;
  if (!(flags & (KC_VIRTUALKEY | KC_CHAR))) return false;
  const UCHAR scanCode = static_cast<UCHAR>(event->nativeScanCode());
  if (scanCode != 0) flags |= KC_SCANCODE;
  *mp1 = MPFROMSH2CH(flags, 1, scanCode);
  *mp2 = MPFROM2SHORT(character, vk);
  return true;
}

bool pmDeliverControlKey(HWND hwnd, const QKeyEvent *event) {
  MPARAM mp1, mp2;
  if (!pmCharFromKey(event, &mp1, &mp2)) return false;
  return WinSendMsg(hwnd, WM_CHAR, mp1, mp2) != nullptr;
}

void pmInstallKeyFilter(QWidget *control) {
  if (keyFilter.isNull()) keyFilter = new KeyFilter(QCoreApplication::instance());
  control->installEventFilter(keyFilter);
}

MRESULT pmControlChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  const PmWindow *w = pmWindow(hwnd);
  const USHORT flags = SHORT1FROMMP(mp1);
  const USHORT vk = SHORT2FROMMP(mp2);
  if (w == nullptr || (flags & KC_KEYUP)) return nullptr;
  const HWND owner = w->owner;
  // The owner may take what is typed into a list (a filter); what it leaves is the list's.
  if (w->kind == PmKind::listBox && typedIntoList(flags, SHORT1FROMMP(mp2)))
    return WinSendMsg(owner, WM_CHAR, mp1, mp2);
  if (controlUsesKey(w->kind, flags, vk)) return nullptr;
  const bool enter = (flags & KC_VIRTUALKEY) && (vk == VK_NEWLINE || vk == VK_ENTER);
  if (w->kind == PmKind::listBox && enter)
    pmNotifyEnter(hwnd);
  else
    WinSendMsg(owner, WM_CHAR, mp1, mp2);
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
}
