#pragma once
// File > Merge sync conflicts...: the accounts of the entry file's sync conflict copies added
// to it, as kavrin-cli merge adds them.
#include "commands/outcome.h"
#include "pm/pm.h"

// The accounts of the copies one merge reads: global for its size; it holds secrets, so the
// program guards it with the table (app/main.cpp), and every merge wipes it after use.
struct MergeList;
extern MergeList mergeList;

// Follows the file's key, loads the file afresh and reads every conflict copy; a copy sealed
// under another password asks for that password (Cancel: its sealed lines are refused, and the
// copy is kept). The merge window then lists every account; OK writes them all in one rewrite
// and removes each copy merged whole, saying which copies are kept and why; Cancel writes
// nothing and keeps every copy. The list, which holds secrets, is wiped whatever happens.
// selection: the item to select again when nothing was written.
CommandOutcome mergeConflictCopies(HWND owner, int selection);
