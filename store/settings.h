#pragma once
// The program's settings in kavrin.conf: what File > Preferences... sets, read at start and
// written through a temporary file. One "key = value" a line; "#" begins a comment.
#include <cstdio>

struct Settings {
  unsigned clipboardClearSeconds;  // a copied code stays this long; 0: until the program ends
  unsigned idleLockMinutes;        // lock after this long without input; 0: never
  bool lockWithSession;            // lock when the desktop session locks
};
constexpr Settings defaultSettings = {30, 0, false};

// The limits of the numbers, for the file and the Preferences window alike.
constexpr unsigned maxClipboardClearSeconds = 86400;
constexpr unsigned maxIdleLockMinutes = 1440;

// The keys as the file spells them.
extern const char clipboardClearKey[];  // "clipboard-clear-seconds"
extern const char idleLockKey[];        // "idle-lock-minutes"
extern const char sessionLockKey[];     // "lock-with-session"

// A value as the file and the Preferences window take it: a number of digits only, from 0 to
// max; "yes" or "no". False, value untouched, for anything else.
bool readSettingsNumber(const char *text, unsigned max, unsigned *value);
bool readSettingsYesNo(const char *text, bool *value);

constexpr int settingsPathSize = 4096;
// $XDG_CONFIG_HOME/kavrin/kavrin.conf, or ~/.config/kavrin/kavrin.conf when that is unset or
// not an absolute path; false when neither gives a path that fits (no HOME either).
bool settingsFilePath(char path[settingsPathSize]);

// Reads path into *settings over what it holds: each line that cannot be taken (an unknown
// key, a bad value, no "=") leaves the setting as it was and gets one line on messages, as
// does a file that cannot be read; a missing file is no fault. Never fatal.
void readSettings(const char *path, Settings *settings, FILE *messages);

enum class SettingsWrite : int {
  ok = 0,
  noPath,       // no folder for it (neither XDG_CONFIG_HOME nor HOME)
  folderFailed, // the folder could not be made
  writeFailed,  // the temporary file could not be made, written or renamed into place
};
// Writes every setting to path through path.$$$ (mode 0600, made anew, no link followed, then
// synced and renamed over path: a link at path is replaced, never followed), making the
// folders that lead to it (mode 0700). After a failure path is as it was.
SettingsWrite writeSettings(const char *path, const Settings &settings);

// What a failed write says, for the window's message.
const char *settingsWriteText(SettingsWrite result);
