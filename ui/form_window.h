#pragma once
// The form shape: labelled entry fields in rows, top to bottom, and OK and Cancel under them.
// A window fills it with a table of its fields; the entry editor and the password window are
// two such tables.
#include "pm/pm.h"

// One row of a form: an entry field and the label painted left of it.
struct FormField {
  ULONG id;
  PCSZ label;
  USHORT limit;             // the most characters the field takes: its buffer less the NUL
  LONG width;               // pixels; 0: as wide as the window allows
  const char *initialText;  // what the field shows when the window opens
  PFNWP filter = nullptr;   // put before the field's own procedure, which goes to *former
  PFNWP *former = nullptr;
};

constexpr int maxFormFields = 6;

struct FormWindow {
  const FormField *fields;
  int fieldCount;  // at most maxFormFields
  ULONG fieldStyle;
  LONG labelRight;               // the labels' right edge, in client pixels
  LONG fieldLeft;                // the fields' left edge
  PCSZ note;                     // a line above the fields that says why they are asked, or nullptr
  void (*confirm)(HWND client);  // OK, or Enter anywhere but on Cancel: the check of the fields
};

// The procedure of a form's window: its fields first in the Tab order, then OK and Cancel;
// Cancel, Esc, Enter on Cancel and closing end it, with its outcome left to confirm.
MRESULT formWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2, const FormWindow &form);
