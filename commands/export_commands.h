#pragma once
// Accounts out: the selected entry as a QR code or a URI on the clipboard, every entry to a file.
#include "commands/outcome.h"
#include "pm/pm.h"

// Each shows or writes secrets in the clear, so each first asks for the master password in
// force again, when there is one: a password mistyped at start would hand out wrong secrets.
void showQrCode(HWND owner, int index);
void copyUri(HWND owner, int index);
// After a confirmation that the file will hold the secrets in the clear, and a file dialog.
void exportEntries(HWND owner);
