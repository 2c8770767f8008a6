// The file holds no check value of the key, so that a stolen file offers no test of a guessed
// password; a password mistyped at start therefore opens every secret to wrong bytes without
// a word. Whatever would seal those bytes anew, or show them, first asks for the password
// again: the key it derives with the salt and count in force must be the key in force. Only
// the running program, which holds that key, can make the test.
#include "commands/current_password.h"

#include <cstring>

#include "otp/wipe.h"
#include "ui/modal.h"
#include "ui/password_window.h"
#include "vault/key_compare.h"
#include "vault/master_key.h"
#include "vault/pbkdf2.h"

namespace {
constexpr char differsText[] =
    "This password differs from the one given at start-up. Nothing was changed.";

// The key of a password under the salt and count in force, with the wait pointer shown as
// for every derivation; keyState is left alone.
void deriveCandidate(const char *password, uint8_t key[32]) {
  HPOINTER previous = WinQueryPointer(HWND_DESKTOP);
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  size_t length = strnlen(password, sizeof passwordText - 1);
  pbkdf2HmacSha256(reinterpret_cast<const uint8_t *>(password), length, keyState.kdfSalt,
                   sizeof keyState.kdfSalt, keyState.kdfIterations, key);
  WinSetPointer(HWND_DESKTOP, previous);
}
}  // namespace

bool confirmCurrentPassword(HWND owner) {
  if (!keyState.encryptionEnabled) return true;  // no password yet: nothing to lose
  if (!runPasswordWindow(owner, false, "Current password")) return false;
  uint8_t candidate[32];
  deriveCandidate(passwordText, candidate);
  wipeBytes(passwordText, sizeof passwordText);
  bool same = sameKey(candidate, keyState.masterKey);
  wipeBytes(candidate, sizeof candidate);
  if (!same) showError(owner, differsText);
  return same;
}
