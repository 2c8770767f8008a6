// The form shape: fields created from the table, laid out in rows 30 pixels apart, their
// labels painted beside them, and the keys that move between them and confirm.
#include "ui/form_window.h"

#include "ui/dialog.h"
#include "ui/modal.h"

namespace {
// Client pixels, origin at the bottom left: row r's band runs from 34 + 30r to 12 + 30r below
// the top, for its label and its field alike; the note, when there is one, is row 0.
constexpr LONG labelLeft = 10;
constexpr LONG rightGap = 10;  // from a wide field's (or the note's) right edge to the client's
constexpr LONG rowTop = 12, rowBottom = 34, rowStep = 30, fieldHeight = 22;

const FormWindow *servedForm;  // the form being served: one modal window runs at a time

int noteRows(const FormWindow &form) { return form.note != nullptr ? 1 : 0; }

// The band of field i, from the client's height.
LONG fieldBottom(const FormWindow &form, LONG height, int i) {
  return height - rowBottom - rowStep * (i + noteRows(form));
}

// ---- Keys, whichever control has the focus: the fields and buttons pass them on to us.
void cycle(HWND window, bool backwards) {
  ULONG ids[maxFormFields + 2];
  int n = 0;
  for (int i = 0; i < servedForm->fieldCount; i++) ids[n++] = servedForm->fields[i].id;
  ids[n++] = DID_OK;
  ids[n++] = DID_CANCEL;
  cycleFocus(window, ids, n, backwards);
}
void nextControl(HWND window, USHORT flags) { cycle(window, (flags & KC_SHIFT) != 0); }
void previousControl(HWND window, USHORT) { cycle(window, true); }
// Enter on Cancel means Cancel, not "confirm anyway".
void confirmKey(HWND window, USHORT) {
  if (WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(window, DID_CANCEL))
    modalDone = true;
  else
    servedForm->confirm(window);
}

const WindowKey formKeys[] = {
    {VK_TAB, nextControl},
    {VK_BACKTAB, previousControl},
    {VK_NEWLINE, confirmKey},
    {VK_ENTER, confirmKey},
};

// ---- Message handlers
void createField(HWND window, ULONG style, const FormField &row) {
  const HWND field = WinCreateWindow(window, WC_ENTRYFIELD, row.initialText, style, 0, 0, 0, 0,
                                     window, HWND_TOP, row.id, nullptr, nullptr);
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(row.limit), MPVOID);
  pmSetAccessibleText(field, row.label, nullptr);  // the label is painted, not a control
}

MRESULT createForm(HWND window, const FormWindow &form) {
  for (int i = 0; i < form.fieldCount; i++) createField(window, form.fieldStyle, form.fields[i]);
  for (int i = 0; i < form.fieldCount; i++) {
    const FormField &row = form.fields[i];
    if (row.filter != nullptr)
      *row.former = WinSubclassWindow(WinWindowFromID(window, row.id), row.filter);
  }
  if (form.note != nullptr) pmSetAccessibleText(window, nullptr, form.note);  // painted too
  createButtons(window, true);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, form.fields[0].id));
  return 0;
}

MRESULT layOutForm(HWND window, MPARAM mp2, const FormWindow &form) {
  const HWND ok = WinWindowFromID(window, DID_OK);
  const HWND cancel = WinWindowFromID(window, DID_CANCEL);
  if (ok == NULLHANDLE || cancel == NULLHANDLE) return 0;  // WM_SIZE before WM_CREATE ended
  const LONG width = SHORT1FROMMP(mp2);
  const LONG height = SHORT2FROMMP(mp2);
  for (int i = 0; i < form.fieldCount; i++) {
    const FormField &row = form.fields[i];
    const LONG fieldWidth = row.width != 0 ? row.width : width - form.fieldLeft - rightGap;
    WinSetWindowPos(WinWindowFromID(window, row.id), HWND_TOP, form.fieldLeft,
                    fieldBottom(form, height, i), fieldWidth, fieldHeight, SWP_MOVE | SWP_SIZE);
  }
  placeOkCancel(window, width);
  return 0;
}

// The labels are painted, not controls; their bands match the fields' bands.
MRESULT paintForm(HWND window, const FormWindow &form) {
  RECTL client;
  HPS ps = beginDialogPaint(window, &client);
  const LONG height = client.yTop - client.yBottom;
  if (form.note != nullptr) {
    RECTL note = {labelLeft, height - rowBottom, client.xRight - rightGap, height - rowTop};
    WinDrawText(ps, -1, form.note, &note, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
                DT_LEFT | DT_VCENTER);
  }
  for (int i = 0; i < form.fieldCount; i++) {
    const LONG bottom = fieldBottom(form, height, i);
    RECTL label = {labelLeft, bottom, form.labelRight, bottom + fieldHeight};
    WinDrawText(ps, -1, form.fields[i].label, &label, SYSCLR_WINDOWSTATICTEXT,
                SYSCLR_DIALOGBACKGROUND, DT_LEFT | DT_VCENTER);
  }
  WinEndPaint(ps);
  return 0;
}

MRESULT formCommand(HWND window, MPARAM mp1, const FormWindow &form) {
  switch (SHORT1FROMMP(mp1)) {
    case DID_OK: form.confirm(window); break;
    case DID_CANCEL: modalDone = true; break;  // the outcome stays unset: nothing is taken
  }
  return 0;
}
}  // namespace

MRESULT formWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2, const FormWindow &form) {
  servedForm = &form;
  switch (message) {
    case WM_CREATE: return createForm(window, form);
    case WM_SIZE: return layOutForm(window, mp2, form);
    case WM_SETFOCUS: return passFocusOn(window, mp2, form.fields[0].id);
    case WM_COMMAND: return formCommand(window, mp1, form);
    case WM_PAINT: return paintForm(window, form);
    case WM_CHAR: return modalKey(window, mp1, mp2, formKeys);
  }
  return modalDefaultProc(window, message, mp1, mp2);
}
