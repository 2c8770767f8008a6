// The reasons a line can be skipped, as the user reads them.
#include "store/skipped_lines.h"

#include <cstdio>

#include "store/entry_line.h"

// Turns a skipped line's record into a row for the user: skippedLineRow gets the reason's words
// from skipReasonText and puts the line number, and the name if there is one, before them. Both
// work only on their arguments, not on this shared list.
SkippedLines skippedLines;

// The texts below spell these limits out as literals, so a changed limit stops the build until
// this check, and with it the wording, is revisited.
static_assert(maxSecretLength == 64 && minDigits == 6 && maxDigits == 8 && minInterval == 1 &&
                  maxInterval == 86400 && maxEntries == 100 && loaderLineLimit == 511,
              "the texts name the limits");

// Returns string literals, which the caller never frees. Without a default label, compilers can
// warn about a reason that has no text.
const char *skipReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::noColon: return "no \":\" between the name and the secret";
    case SkipReason::sealedWithoutKey: return "a sealed secret but no master password";
    case SkipReason::sealedNotValid: return "the sealed secret is damaged";
    case SkipReason::notBase32: return "the secret is not base32";
    case SkipReason::noWholeByte: return "the secret is empty or too short";
    case SkipReason::secretTooLong: return "the secret is longer than 64 bytes";
    case SkipReason::badAlgorithm: return "the algorithm must be SHA1, SHA256 or SHA512";
    case SkipReason::badDigits: return "digits must be 6 to 8";
    case SkipReason::badInterval: return "the step must be 1 to 86400 seconds";
    case SkipReason::extraOption: return "more than three options";
    case SkipReason::steamCounter: return "a Steam account has no counter";
    case SkipReason::counterStep: return "an account with a counter has no step";
    case SkipReason::afterTable: return "after the 100th entry";
    case SkipReason::lineTooLong: return "longer than 511 characters";
    case SkipReason::none: break;
  }
  return "";
}

void skippedLineRow(const SkippedLine &line, char *row, size_t size) {
  const long number = static_cast<long>(line.lineNumber);
  const char *reason = skipReasonText(line.reason);
  if (line.name[0] != '\0')
    snprintf(row, size, "Line %ld  %s: %s", number, line.name, reason);
  else
    snprintf(row, size, "Line %ld: %s", number, reason);
}
