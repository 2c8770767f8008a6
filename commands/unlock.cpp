// The master key from the typed password: derived with the wait pointer shown, since the
// derivation holds the one thread for a noticeable time, and asked for once at start.
#include "commands/unlock.h"

#include <cstring>

#include "otp/wipe.h"
#include "store/load.h"
#include "ui/password_window.h"
#include "ui/wait_pointer.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

void deriveMasterKey(const char *password) {
  const WaitPointer wait;
  // The typed bytes as they are, without the terminating zero; the field holds at most 63.
  deriveMasterKeyFrom(password, strnlen(password, sizeof passwordText - 1));
}

// The file holds no check value of the key, so any password is taken: a wrong one gives wrong
// secrets and wrong codes, and another can only be tried by starting again.
bool unlockAtStart(HWND mainClient) {
  if (!readKdfHeader()) return true;  // no header: the secrets are plain, nothing to ask
  if (!runPasswordWindow(mainClient, false)) return false;
  deriveMasterKey(passwordText);
  wipeBytes(passwordText, sizeof passwordText);
  return true;
}
