#pragma once
// Loading the entry file into entryTable, and finding its key-derivation header.
#include "store/entry.h"

constexpr int statusTextSize = 96;
extern char statusText[statusTextSize];  // what went wrong in the last load; empty when nothing

// Rebuilds entryTable from dataFilePath and sets statusText.
void loadEntries();

// True when the file holds a valid "#KDF" line; kdfIterations and kdfSalt of keyState are then set.
bool readKdfHeader();

// Sets algorithm, digits and interval from an options text (changed in place; nullptr for
// none). True when valid.
bool parseEntryOptions(char *options, Entry *entry);
