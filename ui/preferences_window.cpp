// The Preferences window: three fields of the form shape, numbers and yes or no, checked as
// kavrin.conf's reader checks them.
#include "ui/preferences_window.h"

#include <cstdio>
#include <cstring>

#include "ui/form_window.h"
#include "ui/modal.h"

namespace {
// These buffers outlive each run because fieldRows points at them: runPreferencesWindow rewrites
// their text, and the constant table needs no change.
constexpr int fieldSize = 8;  // "86400" and the NUL, with room to spare
char secondsText[fieldSize];
char minutesText[fieldSize];
char sessionText[fieldSize];

Settings taken;         // what OK took
bool preferencesTaken;  // the outcome of the run

// The third value limits the typed length to the longest valid entry: five digits for 86400, four
// for 1440, three letters for "yes". Each fits fieldSize with its NUL.
const FormField fieldRows[] = {
    {clipboardSecondsFieldId, "Clear clipboard after (s, 0 never):", 5, 70, secondsText},
    {idleMinutesFieldId, "Lock when idle for (min, 0 never):", 4, 70, minutesText},
    {sessionLockFieldId, "Lock with the session (yes/no):", 3, 70, sessionText},
};

const FormWindow preferencesForm = {
    .fields = fieldRows,
    .fieldCount = 3,
    .fieldStyle = WS_VISIBLE | ES_LEFT | ES_AUTOSCROLL | ES_MARGIN,
    .labelRight = 250,
    .fieldLeft = 255,
    .note = nullptr,
    .confirm = validatePreferences,
};

bool readNumber(HWND client, ULONG id, unsigned max, unsigned *value) {
  char text[fieldSize] = "";
  WinQueryWindowText(WinWindowFromID(client, id), sizeof text, text);
  return readSettingsNumber(text, max, value);
}

bool readYesNo(HWND client, ULONG id, bool *value) {
  char text[fieldSize] = "";
  WinQueryWindowText(WinWindowFromID(client, id), sizeof text, text);
  // Lowers ASCII capitals in the local copy only, so "Yes" reaches the settings reader as "yes"
  // while the field keeps what was typed.
  for (char *p = text; *p != '\0'; p++)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  return readSettingsYesNo(text, value);
}
}  // namespace

void validatePreferences(HWND client) {
  // Works on a copy, so a refused field leaves taken as it was: with 30 seconds and 2000 minutes,
  // the 30 is read into values but dropped when the minutes are refused.
  Settings values = taken;
  if (!readNumber(client, clipboardSecondsFieldId, maxClipboardClearSeconds,
                  &values.clipboardClearSeconds)) {
    showErrorAndFocus(client, clipboardSecondsFieldId,
                      "The seconds before the clipboard is cleared are a number from 0 to 86400.");
    return;
  }
  if (!readNumber(client, idleMinutesFieldId, maxIdleLockMinutes, &values.idleLockMinutes)) {
    showErrorAndFocus(client, idleMinutesFieldId,
                      "The idle minutes before the lock are a number from 0 to 1440.");
    return;
  }
  if (!readYesNo(client, sessionLockFieldId, &values.lockWithSession)) {
    showErrorAndFocus(client, sessionLockFieldId, "Lock with the session is yes or no.");
    return;
  }
  static_assert(maxClipboardClearSeconds == 86400 && maxIdleLockMinutes == 1440,
                "the messages name the limits");
  taken = values;
  // Tells OK apart from Esc and closing, which set modalDone alone.
  preferencesTaken = true;
  modalDone = true;
}

bool runPreferencesWindow(HWND owner, Settings *settings) {
  snprintf(secondsText, sizeof secondsText, "%u", settings->clipboardClearSeconds);
  snprintf(minutesText, sizeof minutesText, "%u", settings->idleLockMinutes);
  snprintf(sessionText, sizeof sessionText, "%s", settings->lockWithSession ? "yes" : "no");
  // Must precede the run, since validatePreferences starts from taken.
  taken = *settings;
  // Cleared first because runModalWindow can return without showing a window, during a lock or
  // when the frame can't be created; the answer is then false and *settings stays untouched.
  preferencesTaken = false;
  runModalWindow(owner, preferencesWindowClass, "Preferences", 360, 195);
  if (preferencesTaken) *settings = taken;
  return preferencesTaken;
}

MRESULT preferencesWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return formWindowProc(window, message, mp1, mp2, preferencesForm);
}
