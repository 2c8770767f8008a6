// The options field of an entry line: "algorithm,digits,interval", each piece optional.
#include "store/entry_options.h"

#include <cstring>

bool parseEntryOptions(char *options, Entry *entry, SkipReason *reason) {
  entry->algorithm = defaultOptions.algorithm;
  entry->digits = defaultOptions.digits;
  entry->interval = defaultOptions.interval;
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
      if (number == 0) valid = parseAlgorithmName(given, &entry->algorithm);
      if (number == 1) valid = parseDigits(given, &entry->digits);
      if (number == 2) valid = parseInterval(given, &entry->interval);
      if (!valid) {
        const SkipReason reasons[] = {SkipReason::badAlgorithm, SkipReason::badDigits,
                                      SkipReason::badInterval};
        if (reason != nullptr) *reason = number < 3 ? reasons[number] : SkipReason::extraOption;
        return false;
      }
    }
    piece = next;
  }
  return true;
}
