#pragma once
// Loading the entry file into entryTable (load.cpp), and what the load says of itself
// (load_text.cpp).
#include <cstddef>

#include "store/entry.h"
#include "store/kdf_header.h"
#include "store/skipped_lines.h"

// How the last load went. Every failure leaves the table empty.
enum class LoadResult : int {
  ok = 0,
  linesSkipped,      // loaded, but lines that cannot be read were skipped and counted
  fileMissing,       // nothing at the path
  notRegularFile,    // a FIFO, socket, device or directory: never read
  unreadable,        // there, but it could not be opened, examined or read to its end
  pathTooLong,       // the path has more than 259 characters, so no file was looked at
  untrustedLink,     // another user's link in a shared sticky folder: not followed
  passwordNotGiven,  // the file's password changed and the new one was not given
};
constexpr int loadResultCount = int(LoadResult::passwordNotGiven) + 1;

constexpr int statusTextSize = 96;
// The last load's result as the window's title shows it (loadResultText); empty after a load
// that had nothing to report.
extern char statusText[statusTextSize];

// Rebuilds entryTable from dataFilePath, sets statusText and records in skippedLines which
// lines were skipped and why (after a full table too, which the title does not count), and in
// loadedKdfHeader the file's header.
LoadResult loadEntries();

// Empties entryTable (its secrets wiped) and skippedLines, and puts why in statusText.
void forgetEntries(LoadResult why);

// The window's words for a result, for a load that skipped invalidLines lines: the path cut to
// what a title holds.
void loadResultText(LoadResult result, int invalidLines, char *text, size_t size);
