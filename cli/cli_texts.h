#pragma once
// kavrin-cli's own words for the results of the core, one table each: a terminal has no F5 to
// press and no title to cut a path for, and a script's user reads the whole path.
#include <cstddef>

#include "store/entry_rules.h"
#include "store/load.h"
#include "store/rewrite.h"

// Why the entry file at path could not be loaded; empty for ok and linesSkipped, which are no
// failures (list reports the skipped lines itself).
void cliLoadText(LoadResult result, const char *path, char *text, size_t size);

// A rewrite's result: kavrin-cli's own words where the window's would mislead in a terminal,
// else the window's (rewriteResultText).
void cliRewriteText(RewriteResult result, char *text, size_t size);

// What is wrong with a typed entry's name, secret or options; empty for none.
const char *cliFaultText(EntryFault fault);
