#pragma once
// The entry editor: six fields for one account (entry_editor.cpp), checked when the user
// confirms (entry_validation.cpp).
#include "pm/pm.h"
#include "store/entry_rules.h"  // isNameChar, EntryFault

struct EntryForm {
  char nameText[48];
  char secretText[128];
  char algorithmText[12];
  char digitsText[8];
  char intervalText[12];
  char counterText[24];     // empty for a TOTP account; "9223372036854775807" and blanks around
  char initialName[48];     // the name the editor opened with; empty for a new entry
  char initialSecret[128];  // the secret text the editor opened with; empty for a new entry
  char optionsText[optionsTextSize];  // set by validation: empty for SHA1, 6, 30
  bool secretAsShown;  // set by validation: the secret field still holds initialSecret
  bool nameAsShown;    // set by validation: an entry's name field still holds initialName
  bool accepted;
};
extern EntryForm entryForm;

constexpr ULONG nameFieldId = 101;
constexpr ULONG secretFieldId = 102;
constexpr ULONG algorithmFieldId = 103;
constexpr ULONG digitsFieldId = 104;
constexpr ULONG intervalFieldId = 105;
constexpr ULONG counterFieldId = 106;

// The focus order: the six fields, OK, Cancel.
constexpr int editorControlCount = 8;
extern const ULONG editorControlIds[editorControlCount];

// The editor over the main window (owner: its client), titled "New entry" or "Edit entry" and
// filled from entryForm; true when the fields were accepted into it.
bool runEntryEditor(HWND owner, bool newEntry);

constexpr char entryEditorClass[] = "TOTP.Edit";
MRESULT entryEditorProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT nameFieldProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// Reads the fields into entryForm and checks them; the first fault is shown and its field
// takes the focus. On success the texts are normalised, accepted and modalDone set.
void validateEntryForm(HWND client);

// The window's words for a fault of the fields, and the field it names (empty and 0 for none).
const char *entryFaultText(EntryFault fault);
ULONG entryFaultField(EntryFault fault);
