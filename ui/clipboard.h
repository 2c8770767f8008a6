#pragma once
// Secrets on the clipboard: a code, a URI.
#include "pm/pm.h"

// Seconds before a copied code or URI is taken off the clipboard, unless something else was
// copied meanwhile; 0 leaves it there until the program ends. One setting for every copy.
extern ULONG clipboardClearSeconds;

// Puts a secret (a code, a URI) on the clipboard, marked so that clipboard managers keep no
// copy, for clipboardClearSeconds. FALSE when it could not be put there.
BOOL copyToClipboard(HAB anchor, const char *text);
