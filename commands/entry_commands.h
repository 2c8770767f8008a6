#pragma once
// New, Modify and Delete: the editor or a question, then the rewrite and its message.
#include "commands/outcome.h"
#include "pm/pm.h"
#include "transfer/account.h"

// index -1 makes a new entry; otherwise modifies that entry of the table. Once the editor was
// accepted the file is loaded again, whatever the write did: a new entry is the last one, a
// modified one keeps its place.
CommandOutcome editEntry(HWND owner, int index);

// The editor titled "New entry", its fields filled from an imported account; OK appends it as
// New does, Cancel writes nothing.
CommandOutcome editImportedEntry(HWND owner, const ImportedAccount &account);

// After the user said Yes: the entry that moved into the deleted one's place is selected.
CommandOutcome deleteEntry(HWND owner, int index);
