#pragma once
// Setting or changing the master password: every secret sealed anew under a new header.
#include "pm/pm.h"

void changeMasterPassword(HWND mainClient);
