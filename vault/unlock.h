#pragma once
// Deriving the master key with the wait pointer shown, and asking for the password at start.
#include "pm/pm.h"

// Sets masterKey from the password with kdfSalt and kdfIterations; then encryptionEnabled.
void deriveMasterKey(const char *password);

// Nonzero to go on (no header, or the key is derived), 0 when the user cancelled.
int unlockAtStart(HWND mainClient);
