// The controls: list box, entry field, push button and static text on their Qt widgets.
#include "pm/pm_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFocusEvent>
#include <QPushButton>
#include <cstring>

namespace {

QWidget *newListBox(HWND hwnd, QWidget *parent) {
  auto *list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setTabKeyNavigation(false);
  // The mouse's Enter is the double click alone: itemActivated would also fire on a single
  // click where the style says so.
  QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                   [hwnd](QListWidgetItem *) { pmNotifyEnter(hwnd); });
  return list;
}

QWidget *newEntryField(PCSZ text, ULONG style, QWidget *parent) {
  auto *field = new QLineEdit(parent);
  field->setFrame((style & ES_MARGIN) != 0);
  field->setReadOnly((style & ES_READONLY) != 0);
  if (style & ES_UNREADABLE) field->setEchoMode(QLineEdit::Password);
  field->setText(pmTextFromBytes(text));
  field->setCursorPosition(0);
  return field;
}

// Enter presses the button that has the focus, so that one looks default while it has it,
// as in any dialog of the desktop; the focus elsewhere gives the look back to the button
// made default. Without this, a focused button looks no different from the default one.
class DefaultLook : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *object, QEvent *event) override {
    auto *button = static_cast<QPushButton *>(object);
    if (event->type() == QEvent::FocusIn) markDefault(button, button);
    if (event->type() != QEvent::FocusOut) return false;
    const auto *focus = static_cast<QFocusEvent *>(event);
    if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason)
      markDefault(button, nullptr);
    return false;
  }

 private:
  // The look goes to chosen among the button's siblings, or back to their BS_DEFAULT one.
  static void markDefault(QPushButton *button, QPushButton *chosen) {
    if (button->parentWidget() == nullptr) return;
    for (QPushButton *sibling :
         button->parentWidget()->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
      const PmWindow *w = pmWindow(pmHandleOf(sibling));
      const bool asMade = w != nullptr && (w->style & BS_DEFAULT) != 0;
      sibling->setDefault(chosen != nullptr ? sibling == chosen : asMade);
    }
  }
};

QWidget *newButton(HWND hwnd, PCSZ text, ULONG style, QWidget *parent) {
  auto *button = new QPushButton(pmMnemonicText(pmTextFromBytes(text)), parent);
  // The default look only: Enter is the window's business, through WM_CHAR.
  button->setAutoDefault(false);
  button->setDefault((style & BS_DEFAULT) != 0);
  button->installEventFilter(new DefaultLook(button));
  // Posted, not sent: the window may well destroy the button while handling the command.
  QObject::connect(button, &QPushButton::clicked, button, [hwnd] {
    const PmWindow *w = pmWindow(hwnd);
    if (w != nullptr)
      WinPostMsg(w->owner, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(w->id)),
                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  });
  return button;
}

// Plain text, never rich: the text may be what the user typed.
QWidget *newStaticText(PCSZ text, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  label->setText(pmTextFromBytes(text));
  return label;
}

QWidget *newControl(PmKind kind, HWND hwnd, PCSZ text, ULONG style, QWidget *parent) {
  switch (kind) {
    case PmKind::listBox: return newListBox(hwnd, parent);
    case PmKind::entryField: return newEntryField(text, style, parent);
    case PmKind::staticText: return newStaticText(text, parent);
    default: return newButton(hwnd, text, style, parent);
  }
}

}  // namespace

HWND pmCreateControl(PmWindow *parent, PCSZ windowClass, PCSZ text, ULONG style, HWND owner,
                     ULONG id) {
  PmKind kind = PmKind::button;
  PFNWP procedure = pmButtonProc;
  if (std::strcmp(windowClass, WC_LISTBOX) == 0) {
    kind = PmKind::listBox;
    procedure = pmListBoxProc;
  } else if (std::strcmp(windowClass, WC_ENTRYFIELD) == 0) {
    kind = PmKind::entryField;
    procedure = pmEntryFieldProc;
  } else if (std::strcmp(windowClass, WC_STATIC) == 0) {
    kind = PmKind::staticText;
    procedure = pmStaticProc;
  }
  QWidget *parentWidget = parent->widget;
  PmWindow *w = pmNewWindow(kind, parent->handle, owner, id, style, procedure);
  if (w == nullptr) return NULLHANDLE;
  const HWND hwnd = w->handle;
  QWidget *widget = newControl(kind, hwnd, text, style, parentWidget);
  // A window that clips its children never paints under them: the control paints its whole
  // rectangle itself, so that its own repaints (a click, a hover) bring the window no WM_PAINT.
  // It fills with the palette's window colour, the one the dialogs paint their background in.
  auto *client = dynamic_cast<PmClientWidget *>(parentWidget);
  if (client != nullptr && (client->classStyle & CS_CLIPCHILDREN))
    widget->setAutoFillBackground(true);
  pmBindWidget(w, widget);
  pmRememberText(
      w, text,
      kind == PmKind::button ? pmMnemonicText(pmTextFromBytes(text)) : pmTextFromBytes(text));
  widget->setEnabled(w->enabled);
  pmInstallKeyFilter(widget);
  return hwnd;
}

void pmNotifyEnter(HWND listBox) {
  const PmWindow *w = pmWindow(listBox);
  if (w != nullptr)
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(w->id), LN_ENTER),
               MPFROMHWND(listBox));
}

MRESULT pmEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CHAR: return pmControlChar(hwnd, mp1, mp2);
    case EM_SETTEXTLIMIT: pmSetTextLimit(hwnd, SHORT1FROMMP(mp1)); return MRFROMLONG(TRUE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT pmButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CHAR: return pmControlChar(hwnd, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// A static text takes no input: nothing of its own to answer.
MRESULT pmStaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
