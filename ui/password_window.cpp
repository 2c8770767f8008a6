// The master password window, in the form shape. It only collects and checks the typed text:
// the callers derive the key from passwordText and wipe it, so the password lives in one
// known place.
#include "ui/password_window.h"

#include <cstring>

#include "otp/wipe.h"
#include "ui/form_window.h"
#include "ui/modal.h"

char passwordText[64];
char repeatText[64];
bool askTwice;
bool passwordAccepted;

namespace {
bool emptyAllowed;  // the run takes two empty fields as the empty password
}  // namespace

namespace {
constexpr USHORT textLimit = sizeof passwordText - 1;
static_assert(sizeof repeatText == sizeof passwordText);

const FormField fieldRows[] = {
    {passwordFieldId, "Password:", textLimit, 0, ""},
    {repeatFieldId, "Repeat:", textLimit, 0, ""},  // a new password only
};

// The fields show a placeholder for each character typed. The number of fields and the note
// are those of the run.
constexpr ULONG fieldStyle = WS_VISIBLE | ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | ES_UNREADABLE;
static_assert(fieldStyle == 0x8000008cUL);
FormWindow passwordForm = {
    .fields = fieldRows,
    .fieldCount = 1,
    .fieldStyle = fieldStyle,
    .labelRight = 108,
    .fieldLeft = 115,
    .note = nullptr,
    .confirm = validatePasswordInput,
};

constexpr LONG windowWidth = 360;
constexpr LONG noteWidth = 440;  // wide enough for the note in the default font
constexpr LONG rowStep = 30;     // what a row of the form takes

void readField(HWND client, ULONG id, char *text) {
  WinQueryWindowText(WinWindowFromID(client, id), LONG(sizeof passwordText), text);
}
}  // namespace

bool runPasswordWindow(HWND owner, bool twice, PCSZ title, PCSZ note, bool mayBeEmpty) {
  askTwice = twice;
  emptyAllowed = twice && mayBeEmpty;
  passwordForm.fieldCount = twice ? 2 : 1;
  passwordForm.note = note;
  passwordAccepted = false;
  wipeBytes(passwordText, sizeof passwordText);  // nothing of an earlier run may be taken
  wipeBytes(repeatText, sizeof repeatText);
  if (title == nullptr) title = twice ? "New master password" : "Master password";
  const LONG height = (twice ? 165 : 130) + (note != nullptr ? rowStep : 0);
  runModalWindow(owner, passwordWindowClass, title, note != nullptr ? noteWidth : windowWidth,
                 height);
  passwordForm.note = nullptr;
  wipeBytes(repeatText, sizeof repeatText);  // only passwordText goes on to the caller
  // A cancel after a refused attempt would leave that password behind for no one.
  if (!passwordAccepted) wipeBytes(passwordText, sizeof passwordText);
  return passwordAccepted;
}

void validatePasswordInput(HWND client) {
  readField(client, passwordFieldId, passwordText);
  if (askTwice) readField(client, repeatFieldId, repeatText);
  if (passwordText[0] == '\0' && !(emptyAllowed && repeatText[0] == '\0')) {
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

MRESULT passwordWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return formWindowProc(window, message, mp1, mp2, passwordForm);
}
