// Setting or changing the master password. The new salt, count and key must be in keyState
// before the rewrite, which reads them from there; a failed rewrite puts the old state back
// before telling the user, so the program goes on with the password that the file still has.
#include "commands/password_change.h"

#include <cstring>

#include "otp/wipe.h"
#include "commands/save_error.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "ui/password_window.h"
#include "commands/current_password.h"
#include "vault/master_key.h"
#include "commands/unlock.h"

namespace {

// The key state in force before the change, kept on the stack while it runs.
struct KeySnapshot {
  uint8_t key[32];
  uint8_t salt[16];  // nothing secret: it stands in the file's header
  uint32_t iterations;
  bool encryptionEnabled;
};
static_assert(sizeof KeySnapshot{}.key == sizeof keyState.masterKey);
static_assert(sizeof KeySnapshot{}.salt == sizeof keyState.kdfSalt);

void restoreKeyState(const KeySnapshot &old) {
  memcpy(keyState.masterKey, old.key, sizeof keyState.masterKey);
  memcpy(keyState.kdfSalt, old.salt, sizeof keyState.kdfSalt);
  keyState.kdfIterations = old.iterations;
  keyState.encryptionEnabled = old.encryptionEnabled;
}

}  // namespace

CommandOutcome changeMasterPassword(HWND mainClient, int selection) {
  KeySnapshot old;
  old.iterations = keyState.kdfIterations;
  old.encryptionEnabled = keyState.encryptionEnabled;
  // A key from a mistyped password would seal every secret anew from wrong bytes, for good.
  if (!confirmCurrentPassword(mainClient)) return nothingChanged;
  if (!runPasswordWindow(mainClient, true)) return nothingChanged;  // cancelled

  memcpy(old.key, keyState.masterKey, sizeof old.key);
  memcpy(old.salt, keyState.kdfSalt, sizeof old.salt);
  if (!makeSaltOrNonce(saltLabel, keyState.kdfSalt, int(sizeof keyState.kdfSalt))) {
    // The salt is untouched and no key derived: nothing has changed, nothing is written.
    wipeBytes(passwordText, sizeof passwordText);
    wipeBytes(old.key, sizeof old.key);
    showSaveError(mainClient, RewriteResult::noRandomSource);
    return nothingChanged;
  }
  keyState.kdfIterations = newPasswordIterations;
  deriveMasterKey(passwordText);
  wipeBytes(passwordText, sizeof passwordText);

  // With the old key the rewrite also re-seals sealed lines outside the table (after the
  // 100th entry, or with invalid options), which the dropped header would otherwise orphan.
  RewriteResult result = rewriteAllSealed(old.encryptionEnabled ? old.key : nullptr);
  if (result != RewriteResult::ok) {
    restoreKeyState(old);
    showSaveError(mainClient, result);
  }
  wipeBytes(old.key, sizeof old.key);

  return {true, selection};
}
