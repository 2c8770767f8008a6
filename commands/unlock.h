#pragma once
// Deriving the master key with the wait pointer shown, and asking for the password at start.
#include "pm/pm.h"

// Sets masterKey from the password with kdfSalt and kdfIterations; then encryptionEnabled.
void deriveMasterKey(const char *password);

// True to go on (no header, or the key is derived), false when the user cancelled.
bool unlockAtStart(HWND mainClient);
