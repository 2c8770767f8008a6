#pragma once
// Asking again for the master password in force before secrets are written or shown.
#include "pm/pm.h"

// True when no master password is in force, or when the password typed in the window titled
// "Current password" derives the key in force. False when the window is cancelled, and when
// the password differs, which a message then says.
bool confirmCurrentPassword(HWND owner);
