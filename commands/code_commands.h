#pragma once
// Opening an account's code window: for an HOTP account the counter is given up in the file
// first, so that no code is shown twice.
#include "commands/outcome.h"
#include "pm/pm.h"

// The code window of that entry of the table. An HOTP account's line is rewritten with its
// counter raised (under the line check) before the code of the counter it held is shown; a
// failed write shows the save error and no code. Either way the file is loaded again after an
// HOTP account, keeping the selection; a clock's code changes nothing.
CommandOutcome showEntryCode(HWND owner, int index);
