#pragma once
// The options field of an entry line: "algorithm,digits,interval", read by the rules of
// entry_rules.h.
#include "store/entry.h"
#include "store/skipped_lines.h"

// Sets algorithm, digits and interval from an options text (changed in place; nullptr for
// none). True when valid; otherwise reason, when given, says which piece is wrong.
bool parseEntryOptions(char *options, Entry *entry, SkipReason *reason = nullptr);
