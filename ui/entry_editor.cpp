// The entry editor window: five labelled fields, OK and Cancel, built at run time.
#include "ui/entry_editor.h"

#include "ui/dialog.h"
#include "ui/modal.h"

EntryForm entryForm;

const ULONG editorControlIds[editorControlCount] = {
    nameFieldId,     secretFieldId, algorithmFieldId, digitsFieldId,
    intervalFieldId, DID_OK,        DID_CANCEL};

namespace {
// One row of the form, top to bottom: its field, the label painted beside it, the most
// characters the field takes (the form's buffer less its NUL), and the field's width (0: as
// wide as the window allows).
struct FieldRow {
  ULONG id;
  PCSZ label;
  USHORT limit;
  LONG width;
  const char *initialText;
};
constexpr int rowCount = 5;
const FieldRow fieldRows[rowCount] = {
    {nameFieldId, "Name:", sizeof entryForm.nameText - 1, 0, entryForm.nameText},
    {secretFieldId, "Secret:", sizeof entryForm.secretText - 1, 0, entryForm.secretText},
    {algorithmFieldId, "Algorithm:", sizeof entryForm.algorithmText - 1, 100,
     entryForm.algorithmText},
    {digitsFieldId, "Digits:", sizeof entryForm.digitsText - 1, 100, entryForm.digitsText},
    {intervalFieldId, "Interval (s):", sizeof entryForm.intervalText - 1, 100,
     entryForm.intervalText},
};

// Client pixels, origin at the bottom left: row i sits 30 pixels below row i - 1.
constexpr LONG labelLeft = 10, labelRight = 129, fieldLeft = 135;
constexpr LONG rowTop = 12, rowBottom = 34, rowStep = 30, fieldHeight = 22;
constexpr LONG wideFieldMargin = 145;  // a wide field ends 10 pixels before the right edge

PFNWP formerNameFieldProc;  // the entry field's own procedure, behind nameFieldProc

constexpr ULONG fieldStyle = WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN;

HWND control(HWND window, ULONG id) { return WinWindowFromID(window, id); }

void createField(HWND window, const FieldRow &row) {
  HWND field = WinCreateWindow(window, WC_ENTRYFIELD, row.initialText, fieldStyle, 0, 0, 0, 0,
                               window, HWND_TOP, row.id, nullptr, nullptr);
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(row.limit), MPVOID);
}

void createButton(HWND window, ULONG id, PCSZ text, ULONG style) {
  WinCreateWindow(window, WC_BUTTON, text, WS_VISIBLE | style, 0, 0, 0, 0, window, HWND_TOP, id,
                  nullptr, nullptr);
}

MRESULT createEditor(HWND window) {
  for (const FieldRow &row : fieldRows) createField(window, row);
  formerNameFieldProc = WinSubclassWindow(control(window, nameFieldId), nameFieldProc);
  createButton(window, DID_OK, "OK", BS_DEFAULT);
  createButton(window, DID_CANCEL, "Cancel", 0);
  WinSetFocus(HWND_DESKTOP, control(window, nameFieldId));
  return 0;
}

MRESULT layOutEditor(HWND window, MPARAM mp2) {
  HWND ok = control(window, DID_OK);
  HWND cancel = control(window, DID_CANCEL);
  if (ok == NULLHANDLE || cancel == NULLHANDLE) return 0;  // still being built
  LONG width = SHORT1FROMMP(mp2);
  LONG height = SHORT2FROMMP(mp2);
  for (int i = 0; i < rowCount; i++) {
    LONG fieldWidth = fieldRows[i].width != 0 ? fieldRows[i].width : width - wideFieldMargin;
    WinSetWindowPos(control(window, fieldRows[i].id), HWND_TOP, fieldLeft,
                    height - rowBottom - rowStep * i, fieldWidth, fieldHeight, SWP_SIZE | SWP_MOVE);
  }
  placeOkCancel(window, width);
  return 0;
}

MRESULT paintEditor(HWND window) {
  RECTL update;
  HPS ps = WinBeginPaint(window, NULLHANDLE, &update);
  RECTL client;
  WinQueryWindowRect(window, &client);
  WinFillRect(ps, &client, CLR_PALEGRAY);
  LONG height = client.yTop - client.yBottom;
  for (int i = 0; i < rowCount; i++) {
    RECTL label = {labelLeft, height - rowBottom - rowStep * i, labelRight,
                   height - rowTop - rowStep * i};
    WinDrawText(ps, -1, fieldRows[i].label, &label, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
  }
  WinEndPaint(ps);
  return 0;
}

MRESULT focusGained(HWND window, MPARAM mp2) {
  // The client itself takes no input: whatever gives it the focus means the first field.
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, control(window, nameFieldId));
  return 0;
}

MRESULT closeEditor() {
  modalDone = true;  // without accepted: nothing is saved
  return 0;
}

MRESULT editorCommand(HWND window, MPARAM mp1) {
  switch (SHORT1FROMMP(mp1)) {
    case DID_OK: validateEntryForm(window); break;
    case DID_CANCEL: modalDone = true; break;
  }
  return 0;
}

// ---- Keys, whichever control has the focus: the fields and buttons pass them on to us.
void nextControl(HWND window, USHORT flags) {
  cycleFocus(window, editorControlIds, editorControlCount, (flags & KC_SHIFT) != 0);
}
void previousControl(HWND window, USHORT) {
  cycleFocus(window, editorControlIds, editorControlCount, true);
}
void confirm(HWND window, USHORT) {
  // Enter on Cancel means Cancel, not "save anyway".
  if (WinQueryFocus(HWND_DESKTOP) == control(window, DID_CANCEL))
    modalDone = true;
  else
    validateEntryForm(window);
}
void cancel(HWND, USHORT) { modalDone = true; }

const WindowKey editorKeys[] = {
    {VK_TAB, nextControl}, {VK_BACKTAB, previousControl},
    {VK_NEWLINE, confirm}, {VK_ENTER, confirm},
    {VK_ESC, cancel},
};

MRESULT editorKey(HWND window, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, editorKeys)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, WM_CHAR, mp1, mp2);
}
}  // namespace

MRESULT entryEditorProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createEditor(window);
    case WM_SIZE: return layOutEditor(window, mp2);
    case WM_SETFOCUS: return focusGained(window, mp2);
    case WM_COMMAND: return editorCommand(window, mp1);
    case WM_CLOSE: return closeEditor();
    case WM_PAINT: return paintEditor(window);
    case WM_CHAR: return editorKey(window, mp1, mp2);
    default: return WinDefWindowProc(window, message, mp1, mp2);
  }
}

// Typed characters that a name may not hold are dropped here; editing and moving keys,
// control and Alt combinations and pasted text pass, and validation looks at the name again.
MRESULT nameFieldProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_CHAR) {
    USHORT flags = SHORT1FROMMP(mp1);
    USHORT character = SHORT1FROMMP(mp2);
    // The space bar has a virtual-key code but types a blank like any character key; the
    // other virtual keys that carry a character (Tab, Enter, Esc, Backspace) carry a control code.
    bool printable = !(flags & KC_VIRTUALKEY) || character >= 0x20;
    bool typed = (flags & KC_CHAR) && printable && !(flags & (KC_CTRL | KC_ALT | KC_KEYUP));
    // A character beyond one byte is never a name character, whatever its low byte says.
    if (typed && (character > 0xFF || !isNameChar(character))) return MRFROMLONG(TRUE);
  }
  if (formerNameFieldProc == nullptr) return WinDefWindowProc(window, message, mp1, mp2);
  return formerNameFieldProc(window, message, mp1, mp2);
}
