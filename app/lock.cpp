// The lock: the key wiped, the list emptied and the password asked again. Asked for by File >
// Lock (Ctrl+L), by input idle for the minutes set, and by the desktop session's lock. A
// window open over the main one (the code window, the editor, a message, a file dialog)
// closes as if cancelled first; the lock then runs once the command that opened it is over.
#include <cstring>

#include "app/main_window.h"
#include "app/settings_glue.h"
#include "commands/file_key.h"
#include "commands/unlock.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "store/entry_file.h"
#include "store/kdf_header.h"
#include "store/load.h"
#include "ui/modal.h"
#include "ui/password_window.h"
#include "ui/wait_pointer.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

unsigned long idleLockUnitMilliseconds = 60000;

namespace {
constexpr ULONG idleTimer = 3;  // the entry file's watch has 1 and 2
constexpr ULONG longestIdleCheck = 1000;

bool locked;             // the key is wiped and the list empty
bool lockOwed;           // asked for while a window was open over the main one
int lockedIndex;         // the selection when the lock came, given back after it
uint8_t keyCheck[32];    // SHA-256 of the key in force at the lock: a password is checked
                         // against it, so that a mistyped one cannot give wrong codes

constexpr char lockedTitle[] = "KAVRIN - Locked";
constexpr char lockedNote[] = "KAVRIN is locked.";
constexpr char wrongNote[] = "Wrong password: KAVRIN is still locked.";

bool sameBytes(const uint8_t *a, const uint8_t *b, size_t length) {
  uint8_t differ = 0;
  for (size_t i = 0; i < length; i++) differ |= uint8_t(a[i] ^ b[i]);
  return differ == 0;
}

// True when the password gives the key of keyCheck, which then is the key in force again.
bool takeKeyOf(const char *password) {
  uint8_t key[32];
  uint8_t check[32];
  {
    const WaitPointer wait;
    derivePasswordKey(password, strnlen(password, maxPasswordLength), key);
  }
  hashMessage(SHA256, key, sizeof key, check);
  const bool right = sameBytes(check, keyCheck, sizeof check);
  if (right) {
    memcpy(keyState.masterKey, key, sizeof key);
    keyState.encryptionEnabled = true;
  }
  wipeBytes(key, sizeof key);
  wipeBytes(check, sizeof check);
  wipeStackBelow();
  return right;
}

// The file's header when another program gave the file a new password while locked (a sync,
// kavrin-cli passwd); not present otherwise. The key of keyCheck cannot open that file, so its
// password is taken as at start, with nothing to check it against.
KdfHeader headerChangedMeanwhile() {
  KdfHeader file;
  if (readFileKdfHeader(&file) != entryFileOpened || !file.present) return KdfHeader{};
  KdfHeader atLock{true, keyState.kdfIterations, {}};
  memcpy(atLock.salt, keyState.kdfSalt, sizeof atLock.salt);
  return sameKdfHeader(file, atLock) ? KdfHeader{} : file;
}

void lockNow(HWND window) {
  lockOwed = false;
  modalsClosing = false;
  pmCancelDialogs(FALSE);
  if (locked || !keyState.encryptionEnabled) return;
  lockedIndex = selectedIndex();
  hashMessage(SHA256, keyState.masterKey, sizeof keyState.masterKey, keyCheck);
  wipeBytes(keyState.masterKey, sizeof keyState.masterKey);
  keyState.encryptionEnabled = false;
  wipeBytes(&entryTable, sizeof entryTable);
  wipeStackBelow();
  locked = true;
  // Nothing of the file is read while locked; the unlock loads it as it is then.
  stopWatchingEntryFile(window);
  WinSendMsg(listWindow, LM_DELETEALL, MPVOID, MPVOID);
  WinSetWindowText(WinQueryWindow(window, QW_PARENT), lockedTitle);
  // A code still on the clipboard goes with the rest.
  pmClearClipboardSecret(WinQueryAnchorBlock(window));
  unlockProgram(window);
}

void checkIdle(HWND window) {
  if (lockOwed && !mainLoopRunning(window)) lockNow(window);
  const unsigned minutes = programSettings.idleLockMinutes;
  if (minutes == 0 || locked || !keyState.encryptionEnabled) return;
  if (pmIdleMilliseconds() >= minutes * idleLockUnitMilliseconds) lockProgram(window);
}
}  // namespace

bool programLocked() { return locked; }

bool lockAvailable() { return locked || keyState.encryptionEnabled; }

void lockProgram(HWND window) {
  if (locked || lockOwed || !keyState.encryptionEnabled) return;
  if (!mainLoopRunning(window)) {
    lockNow(window);
    return;
  }
  // Every window over the main one closes as if cancelled; the command that opened it ends,
  // and the lock runs when its message is over (lockLoopEnded).
  lockOwed = true;
  modalsClosing = true;
  modalDone = true;
  pmCancelDialogs(TRUE);
  WinPostMsg(window, WM_NULL, MPVOID, MPVOID);  // the loop comes round to see it
}

void unlockProgram(HWND window) {
  if (!locked) return;
  PCSZ note = lockedNote;
  for (;;) {
    const KdfHeader changed = headerChangedMeanwhile();
    if (!runPasswordWindow(window, false, nullptr, changed.present ? passwordChangedNote : note))
      return;  // stays locked
    bool right = true;
    if (changed.present) {
      adoptKdfHeader(changed);
      deriveMasterKey(passwordText);
    } else {
      right = takeKeyOf(passwordText);
    }
    wipeBytes(passwordText, sizeof passwordText);
    if (right) break;
    note = wrongNote;
  }
  locked = false;
  wipeBytes(keyCheck, sizeof keyCheck);
  pmNoteInput();  // the idle time counts from the unlock
  watchEntryFile(window);
  reloadList(window, lockedIndex);
}

void lockLoopEnded(HWND window) {
  if (lockOwed && !mainLoopRunning(window)) lockNow(window);
}

void startIdleWatch(HWND window) {
  const HAB anchor = WinQueryAnchorBlock(window);
  if (programSettings.idleLockMinutes == 0) {
    WinStopTimer(anchor, window, idleTimer);
    return;
  }
  pmIdleMilliseconds();  // starts the count
  const unsigned long period = idleLockUnitMilliseconds < longestIdleCheck
                                   ? idleLockUnitMilliseconds
                                   : longestIdleCheck;
  WinStartTimer(anchor, window, idleTimer, ULONG(period));
}

bool lockTimer(HWND window, USHORT id) {
  if (id != idleTimer) return false;
  checkIdle(window);
  return true;
}

MRESULT sessionLocked(HWND window) {
  if (programSettings.lockWithSession) lockProgram(window);
  return 0;
}
