// The options field of an entry line: "algorithm,digits,interval", each piece optional.
#include "store/entry_options.h"

#include <cstring>

#include "otp/hash.h"
#include "store/decimal.h"
#include "store/text_line.h"

namespace {
const int algorithms[] = {SHA1, SHA256, SHA512};

bool readAlgorithm(const char *piece, int32_t *algorithm) {
  for (int a : algorithms) {
    if (strcmp(piece, algorithmName(a)) == 0) {
      *algorithm = a;
      return true;
    }
  }
  return false;
}

bool readNumber(const char *piece, long long low, long long high, int32_t *out) {
  long long value = 0;
  if (readWholeDecimal(piece, low, high, &value) != 0) return false;
  *out = int32_t(value);
  return true;
}
}  // namespace

bool parseEntryOptions(char *options, Entry *entry, SkipReason *reason) {
  entry->algorithm = SHA1;
  entry->digits = 6;
  entry->interval = 30;
  char *piece = options;
  for (int number = 0; piece != nullptr; number++) {
    char *comma = strchr(piece, ',');
    char *next = nullptr;
    if (comma != nullptr) {
      *comma = '\0';
      next = comma + 1;
    }
    trimBlanks(piece);
    for (char *c = piece; *c != '\0'; c++)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    // An empty piece keeps its default, whatever its place.
    if (piece[0] != '\0') {
      bool valid = false;
      if (number == 0) valid = readAlgorithm(piece, &entry->algorithm);
      if (number == 1) valid = readNumber(piece, 6, 8, &entry->digits);
      if (number == 2) valid = readNumber(piece, 1, 86400, &entry->interval);
      if (!valid) {
        const SkipReason reasons[] = {SkipReason::badAlgorithm, SkipReason::badDigits,
                                      SkipReason::badStep};
        if (reason != nullptr) *reason = number < 3 ? reasons[number] : SkipReason::extraOption;
        return false;
      }
    }
    piece = next;
  }
  return true;
}
