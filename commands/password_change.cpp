// Setting or changing the master password from the window: the current password, the new one
// twice, then the new seal of every secret; a failed rewrite has put the old key state back
// before the user is told, so the program goes on with the password that the file still has.
#include "commands/password_change.h"

#include <cstring>

#include "otp/wipe.h"
#include "commands/file_key.h"
#include "commands/save_error.h"
#include "store/password_reseal.h"
#include "ui/password_window.h"
#include "ui/wait_pointer.h"
#include "commands/current_password.h"

namespace {
// The derivation holds the one thread for a noticeable time: the wait pointer shows.
RewriteResult sealUnderTypedPassword() {
  const WaitPointer wait;
  return sealUnderNewPassword(passwordText, strnlen(passwordText, sizeof passwordText - 1));
}

CommandOutcome changeUnderKeyInForce(HWND mainClient, int selection) {
  // A key from a mistyped password would seal every secret anew from wrong bytes, for good.
  if (!confirmCurrentPassword(mainClient)) return nothingChanged;
  if (!runPasswordWindow(mainClient, true)) return nothingChanged;  // cancelled

  const RewriteResult result = sealUnderTypedPassword();
  wipeBytes(passwordText, sizeof passwordText);
  showSaveError(mainClient, result);
  if (result == RewriteResult::ok && backupFilePath[0] != '\0') {
    // No check value can tell a mistyped password: the file sealed under the old one is kept.
    char text[400];
    backupCopyText(text, sizeof text);
    WinMessageBox(HWND_DESKTOP, WinQueryWindow(mainClient, QW_PARENT), text, "KAVRIN", 0,
                  MB_OK | MB_INFORMATION | MB_MOVEABLE);
  }
  // Without random bytes nothing was written: the list has nothing new to show.
  if (result == RewriteResult::noRandomSource) return nothingChanged;
  return {true, selection};
}
}  // namespace

// The password that another program may have set first: its secrets are the ones sealed anew.
CommandOutcome changeMasterPassword(HWND mainClient, int selection) {
  const FileKey key = followFileKey(mainClient);
  if (key == FileKey::cancelled) return tableEmptied;
  return afterFollowing(key, changeUnderKeyInForce(mainClient, selection), selection);
}
