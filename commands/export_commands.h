#pragma once
// Accounts out: the selected entry as a QR code or a URI on the clipboard, every entry to a file
// as links or as an Aegis vault.
#include "commands/outcome.h"
#include "pm/pm.h"

// Each shows or writes secrets in the clear, so each first asks for the master password in
// force again, when there is one: a password mistyped at start would hand out wrong secrets.
// Before that the key follows the file's password, when another program changed it; the
// outcome then has the list refilled.
CommandOutcome showQrCode(HWND owner, int index);
CommandOutcome copyUri(HWND owner, int index);
// After a confirmation that the file will hold the secrets in the clear, and a file dialog that
// proposes a name of its own and never takes the entry file (or its temporary file).
CommandOutcome exportEntries(HWND owner, int selection);
// The same as an Aegis vault: the current password, then the vault's password typed twice
// (both fields empty: a vault in the clear, after the same warning), then the save dialog.
CommandOutcome exportAegis(HWND owner, int selection);
