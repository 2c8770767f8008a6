// The options field of an entry line: "algorithm,digits,interval,hotp=N", each piece optional.
#include "store/entry_options.h"

#include <cstring>

bool parseEntryOptions(char *options, Entry *entry, SkipReason *reason) {
  EntryOptions read = defaultOptions;
  bool intervalGiven = false;
  char *piece = options;
  for (int number = 0; piece != nullptr; number++) {
    char *comma = strchr(piece, ',');
    char *next = nullptr;
    if (comma != nullptr) {
      *comma = '\0';
      next = comma + 1;
    }
    // An empty piece keeps its default, whatever its place.
    if (const char *given = optionGiven(piece)) {
      bool valid = false;
      if (number == 0) valid = parseAlgorithmName(given, &read.algorithm);
      if (number == 1) valid = parseDigitsFor(read.algorithm, given, &read.digits);
      if (number == 2) valid = intervalGiven = parseIntervalFor(read.algorithm, given, &read.interval);
      if (number == 3) valid = read.counterBased = parseCounterPiece(given, &read.counter);
      if (!valid) {
        // A fourth piece that is no counter is an option this program does not know.
        const SkipReason reasons[] = {SkipReason::badAlgorithm, SkipReason::badDigits,
                                      SkipReason::badInterval, SkipReason::extraOption};
        if (reason != nullptr) *reason = number < 4 ? reasons[number] : SkipReason::extraOption;
        return false;
      }
    }
    piece = next;
  }
  const EntryFault together = checkOptionsTogether(&read, intervalGiven);
  if (together != EntryFault::none) {
    if (reason != nullptr)
      *reason = together == EntryFault::steamCounter ? SkipReason::steamCounter
                                                     : SkipReason::counterStep;
    return false;
  }
  entry->algorithm = read.algorithm;
  entry->digits = read.digits;
  entry->interval = read.interval;
  entry->counterBased = read.counterBased;
  entry->counter = read.counter;
  return true;
}
