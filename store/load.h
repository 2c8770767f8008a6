#pragma once
// Loading the entry file into entryTable, and finding its key-derivation header.
#include "store/entry.h"
#include "store/kdf_header.h"
#include "store/skipped_lines.h"

constexpr int statusTextSize = 96;
extern char statusText[statusTextSize];  // what went wrong in the last load; empty when nothing

// Rebuilds entryTable from dataFilePath, sets statusText and records in skippedLines which
// lines were skipped and why (after a full table too, which the title does not count), and in
// loadedKdfHeader the file's header.
void loadEntries();

// Empties entryTable (its secrets wiped) and skippedLines, and puts status in statusText.
void forgetEntries(const char *status);
