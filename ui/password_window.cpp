// The master password window. It only collects and checks the typed text: the callers derive
// the key from passwordText and wipe it, so the password lives in one known place.
#include "ui/password_window.h"

#include <cstring>

#include "otp/wipe.h"
#include "ui/dialog.h"
#include "ui/modal.h"

char passwordText[64];
char repeatText[64];
bool askTwice;
bool passwordAccepted;

namespace {
PCSZ noteText;  // the line above the fields of this run, or nullptr

constexpr LONG textLimit = sizeof passwordText - 1;
static_assert(sizeof repeatText == sizeof passwordText);

// The fields show a placeholder for each character typed.
constexpr ULONG fieldStyle = WS_VISIBLE | ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | ES_UNREADABLE;
constexpr ULONG okStyle = WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT;
constexpr ULONG cancelStyle = WS_VISIBLE | BS_PUSHBUTTON;
static_assert(fieldStyle == 0x8000008cUL && okStyle == 0x80000400UL && cancelStyle == 0x80000000UL);

const ULONG fieldIds[] = {passwordFieldId, repeatFieldId};
PCSZ const fieldLabels[] = {"Password:", "Repeat:"};

// Layout: each row is 30 pixels below the one before; labels and fields share a 22-pixel band.
constexpr LONG fieldLeft = 115;
constexpr LONG fieldRightGap = 10;  // from a field's right edge to the client's
constexpr LONG labelLeft = 10;
constexpr LONG labelRight = 108;
constexpr LONG rowHeight = 22;
constexpr LONG rowPitch = 30;
constexpr LONG firstRowGap = 12;  // from the client's top to the first row's top

constexpr LONG noteWidth = 440;  // wide enough for the note in the default font

int fieldCount() { return askTwice ? 2 : 1; }
int noteRows() { return noteText != nullptr ? 1 : 0; }
// Row k of the fields, below the note when there is one.
LONG rowTop(LONG top, int k) { return top - firstRowGap - rowPitch * (k + noteRows()); }

HWND control(HWND client, ULONG id) { return WinWindowFromID(client, id); }

USHORT focusedId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }

void readField(HWND client, ULONG id, char *text) {
  WinQueryWindowText(control(client, id), LONG(sizeof passwordText), text);
}

// ---- Keys ------------------------------------------------------------------------------

void cancel(HWND) { modalDone = true; }
void tabKey(HWND client, USHORT flags) { cyclePasswordFocus(client, (flags & KC_SHIFT) != 0); }
void backtabKey(HWND client, USHORT) { cyclePasswordFocus(client, true); }
void escapeKey(HWND client, USHORT) { cancel(client); }

// Enter on Cancel means Cancel; anywhere else it confirms.
void enterKey(HWND client, USHORT) {
  if (focusedId() == DID_CANCEL)
    cancel(client);
  else
    validatePasswordInput(client);
}

// The fields and buttons pass these keys on to the client, so they act wherever the focus is.
const WindowKey passwordKeys[] = {
    {VK_TAB, tabKey},     {VK_BACKTAB, backtabKey}, {VK_NEWLINE, enterKey},
    {VK_ENTER, enterKey}, {VK_ESC, escapeKey},
};

// ---- Message handlers ------------------------------------------------------------------

MRESULT createControls(HWND window) {
  for (int k = 0; k < fieldCount(); k++) {
    HWND field = WinCreateWindow(window, WC_ENTRYFIELD, "", fieldStyle, 0, 0, 0, 0, window,
                                 HWND_TOP, fieldIds[k], nullptr, nullptr);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(USHORT(textLimit)), MPVOID);
  }
  WinCreateWindow(window, WC_BUTTON, "OK", okStyle, 0, 0, 0, 0, window, HWND_TOP, DID_OK, nullptr,
                  nullptr);
  WinCreateWindow(window, WC_BUTTON, "Cancel", cancelStyle, 0, 0, 0, 0, window, HWND_TOP,
                  DID_CANCEL, nullptr, nullptr);
  WinSetFocus(HWND_DESKTOP, control(window, passwordFieldId));
  return 0;
}

MRESULT layOutControls(HWND window, MPARAM mp2) {
  LONG cx = SHORT1FROMMP(mp2);
  LONG cy = SHORT2FROMMP(mp2);
  HWND ok = control(window, DID_OK);
  HWND cancelButton = control(window, DID_CANCEL);
  if (ok == NULLHANDLE || cancelButton == NULLHANDLE) return 0;  // WM_SIZE before WM_CREATE ended
  for (int k = 0; k < 2; k++) {
    HWND field = control(window, fieldIds[k]);
    if (field != NULLHANDLE)
      WinSetWindowPos(field, HWND_TOP, fieldLeft, rowTop(cy, k) - rowHeight,
                      cx - fieldLeft - fieldRightGap, rowHeight, SWP_MOVE | SWP_SIZE);
  }
  placeOkCancel(window, cx);
  return 0;
}

// Whenever the client itself gets the focus, the user is to type the password.
MRESULT passFocusOn(HWND window, MPARAM mp2) {
  if (SHORT1FROMMP(mp2) != 0) WinSetFocus(HWND_DESKTOP, control(window, passwordFieldId));
  return 0;
}

// The labels are painted, not controls; their bands match the fields' bands.
MRESULT paintPasswordWindow(HWND window) {
  HPS ps = WinBeginPaint(window, NULLHANDLE, nullptr);
  RECTL client;
  WinQueryWindowRect(window, &client);
  WinFillRect(ps, &client, CLR_PALEGRAY);
  if (noteText != nullptr) {
    const LONG top = client.yTop - firstRowGap;
    RECTL note = {labelLeft, top - rowHeight, client.xRight - fieldRightGap, top};
    WinDrawText(ps, -1, noteText, &note, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
  }
  for (int k = 0; k < fieldCount(); k++) {
    LONG top = rowTop(client.yTop, k);
    RECTL label = {labelLeft, top - rowHeight, labelRight, top};
    WinDrawText(ps, -1, fieldLabels[k], &label, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
  }
  WinEndPaint(ps);
  return 0;
}

MRESULT passwordCommand(HWND window, MPARAM mp1) {
  USHORT id = SHORT1FROMMP(mp1);
  if (id == DID_OK)
    validatePasswordInput(window);
  else if (id == DID_CANCEL)
    cancel(window);
  return 0;
}

MRESULT closePasswordWindow(HWND window) {
  cancel(window);  // no default processing: that would post WM_QUIT and end the program
  return 0;
}

MRESULT passwordKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, passwordKeys)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace

bool runPasswordWindow(HWND owner, bool twice, PCSZ title, PCSZ note) {
  askTwice = twice;
  noteText = note;
  passwordAccepted = false;
  wipeBytes(passwordText, sizeof passwordText);  // nothing of an earlier run may be taken
  wipeBytes(repeatText, sizeof repeatText);
  if (title == nullptr) title = twice ? "New master password" : "Master password";
  const LONG height = (twice ? 165 : 130) + rowPitch * noteRows();
  runModalWindow(owner, "TOTP.Password", title, note != nullptr ? noteWidth : 360, height);
  noteText = nullptr;
  wipeBytes(repeatText, sizeof repeatText);  // only passwordText goes on to the caller
  // A cancel after a refused attempt would leave that password behind for no one.
  if (!passwordAccepted) wipeBytes(passwordText, sizeof passwordText);
  return passwordAccepted;
}

void validatePasswordInput(HWND client) {
  readField(client, passwordFieldId, passwordText);
  if (askTwice) readField(client, repeatFieldId, repeatText);
  if (passwordText[0] == '\0') {
    showErrorAndFocus(client, passwordFieldId, "Please enter a password.");
    return;
  }
  // An empty repeat field is simply different; it gets no message of its own.
  if (askTwice && strcmp(passwordText, repeatText) != 0) {
    showErrorAndFocus(client, repeatFieldId, "The two entries are different.");
    return;
  }
  passwordAccepted = true;
  modalDone = true;
}

void cyclePasswordFocus(HWND client, bool backwards) {
  ULONG ids[4];
  int n = 0;
  ids[n++] = passwordFieldId;
  if (askTwice) ids[n++] = repeatFieldId;
  ids[n++] = DID_OK;
  ids[n++] = DID_CANCEL;
  cycleFocus(client, ids, n, backwards);
}

MRESULT passwordWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createControls(window);
    case WM_SIZE: return layOutControls(window, mp2);
    case WM_SETFOCUS: return passFocusOn(window, mp2);
    case WM_PAINT: return paintPasswordWindow(window);
    case WM_COMMAND: return passwordCommand(window, mp1);
    case WM_CLOSE: return closePasswordWindow(window);
    case WM_CHAR: return passwordKey(window, message, mp1, mp2);
    default: return WinDefWindowProc(window, message, mp1, mp2);
  }
}
