#pragma once
// An HOTP account's code is never shown twice: its line takes the next counter before the
// code of the one it held is shown.
#include <cstdint>

#include "store/entry.h"
#include "store/rewrite.h"

// Rewrites the entry's line with its counter one higher: the name and the secret field as the
// file holds them now, byte for byte (a sealed one needs no key), and the options with the new
// counter. The line check refuses a line changed since the load (fileChanged), so that of two
// programs raising one counter at once one fails and says so. On ok, *used is the counter whose
// code may now be shown, and the table's entry holds the new counter and line.
RewriteResult raiseCounter(Entry *entry, uint64_t *used);
