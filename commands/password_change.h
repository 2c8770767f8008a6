#pragma once
// Setting or changing the master password: every secret sealed anew under a new header.
#include "commands/outcome.h"
#include "pm/pm.h"

// The current password first when one is in force, then the new one twice; selection is the
// item to select again after the reload.
CommandOutcome changeMasterPassword(HWND owner, int selection);
