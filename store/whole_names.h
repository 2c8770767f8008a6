#pragma once
// The names the table holds cut, read whole from the entry file: what a writer that keeps whole
// names (an export) gives for them.
#include "store/entry.h"
#include "store/entry_line.h"
#include "store/rewrite.h"

// The whole name of every entry of the table: names[i] is entryTable.entries[i].name, or for a
// name the table cut, the name as the file's line holds it, read as the loader read it. ok, or
// fileChanged when a cut entry's line is no longer the one loaded, or readFailed; names then
// holds what the table has. The names point into entryTable and into a buffer of this module,
// valid until the next call.
RewriteResult readWholeNames(const char *names[maxEntries]);
