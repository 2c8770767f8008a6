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
#include "ui/wait_pointer.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

namespace {
constexpr char differsText[] =
    "This password differs from the one given at start-up. Nothing was changed. If this is the "
    "password you meant, the one typed at start-up was wrong: quit KAVRIN and start it again.";

// Whether a password derives the key in force, with the wait pointer shown as for every
// derivation; keyState is left alone.
bool givesKeyInForce(const char *password) {
  const WaitPointer wait;
  return passwordGivesKeyInForce(password, strnlen(password, sizeof passwordText - 1));
}
}  // namespace

bool confirmCurrentPassword(HWND owner) {
  if (!keyState.encryptionEnabled) return true;  // no password yet: nothing to lose
  if (!runPasswordWindow(owner, false, "Current password")) return false;
  const bool same = givesKeyInForce(passwordText);
  wipeBytes(passwordText, sizeof passwordText);
  if (!same) showError(owner, differsText);
  return same;
}
