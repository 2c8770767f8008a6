// The entry editor window: six labelled fields, OK and Cancel, in the form shape.
#include "ui/entry_editor.h"

#include <iterator>

#include "ui/form_window.h"
#include "ui/modal.h"

EntryForm entryForm;

const ULONG editorControlIds[editorControlCount] = {
    nameFieldId,     secretFieldId,  algorithmFieldId, digitsFieldId,
    intervalFieldId, counterFieldId, DID_OK,           DID_CANCEL};

namespace {
// One form row (30 pixels) for each field over the buttons' band.
constexpr LONG editorWidth = 420, editorHeight = 270;

PFNWP formerNameFieldProc;  // the entry field's own procedure, behind nameFieldProc

// Top to bottom; each field takes what its buffer in the form holds, less the NUL. The
// options' fields are 100 pixels wide, the others as wide as the window allows.
const FormField fieldRows[] = {
    {nameFieldId, "Name:", sizeof entryForm.nameText - 1, 0, entryForm.nameText, nameFieldProc,
     &formerNameFieldProc},
    {secretFieldId, "Secret:", sizeof entryForm.secretText - 1, 0, entryForm.secretText},
    {algorithmFieldId, "Algorithm:", sizeof entryForm.algorithmText - 1, 100,
     entryForm.algorithmText},
    {digitsFieldId, "Digits:", sizeof entryForm.digitsText - 1, 100, entryForm.digitsText},
    {intervalFieldId, "Interval (s):", sizeof entryForm.intervalText - 1, 100,
     entryForm.intervalText},
    // Empty for an account of the clock; a number makes an HOTP account.
    {counterFieldId, "Counter:", sizeof entryForm.counterText - 1, 100, entryForm.counterText},
};
static_assert(std::size(fieldRows) + 2 == editorControlCount);
static_assert(std::size(fieldRows) <= maxFormFields, "the form shape's focus ring holds them");

// The secret is shown in clear: it is not an unreadable field.
const FormWindow editorForm = {
    .fields = fieldRows,
    .fieldCount = int(std::size(fieldRows)),
    .fieldStyle = WS_VISIBLE | ES_AUTOSCROLL | ES_MARGIN,
    .labelRight = 129,
    .fieldLeft = 135,
    .note = nullptr,
    .confirm = validateEntryForm,
};
}  // namespace

bool runEntryEditor(HWND owner, bool newEntry) {
  entryForm.accepted = false;
  runModalWindow(owner, entryEditorClass, newEntry ? "New entry" : "Edit entry", editorWidth,
                 editorHeight);
  return entryForm.accepted;
}

MRESULT entryEditorProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return formWindowProc(window, message, mp1, mp2, editorForm);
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
