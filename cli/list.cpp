// list: the names for scripts on standard output, what the loader skipped on standard error.
#include <cstdio>

#include "cli/cli.h"
#include "otp/code.h"
#include "store/load.h"
#include "store/skipped_lines.h"

namespace {
char shown[printableSize];  // a name as printed

void reportSkipped(bool verbose) {
  const long skipped = long(skippedLines.count) + long(skippedLines.more);
  if (skipped == 0) return;
  complain("%ld line(s) skipped%s", skipped, verbose ? ":" : " (--verbose lists them)");
  if (!verbose) return;
  char row[160];
  for (int i = 0; i < skippedLines.count; i++) {
    skippedLineRow(skippedLines.lines[i], row, sizeof row);
    fprintf(stderr, "  %s\n", printable(row, shown));  // the row holds the line's name
  }
  if (skippedLines.more > 0) fprintf(stderr, "  ... and %ld more\n", long(skippedLines.more));
}
}  // namespace

int runList(const Request &request) {
  const int status = openEntries(request, keyForLines, true);
  if (status != exitOk) return status;
  const bool wide = (request.options & optLong) != 0;
  for (int i = 0; i < entryTable.count; i++) {
    const Entry &entry = entryTable.entries[i];
    printable(wholeName(i), shown);
    if (wide && entry.counterBased)  // the file's own piece: an HOTP account has no step
      printf("%s\t%s\t%d\thotp=%llu\n", shown, codeAlgorithmName(entry.algorithm),
             int(entry.digits), static_cast<unsigned long long>(entry.counter));
    else if (wide)
      printf("%s\t%s\t%d\t%ld\n", shown, codeAlgorithmName(entry.algorithm), int(entry.digits),
             long(entry.interval));
    else
      printf("%s\n", shown);
  }
  reportSkipped((request.options & optVerbose) != 0);
  return fflush(stdout) == 0 ? exitOk : exitFailed;
}
