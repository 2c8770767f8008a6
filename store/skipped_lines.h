#pragma once
// Why the loader skipped a line, in a user's words, and the lines the last load skipped.
#include <cstddef>
#include <cstdint>

#include "store/entry.h"

enum class SkipReason : uint8_t {
  none,
  noColon,           // no ':' between a name and a secret
  sealedWithoutKey,  // "$" but no master password in force
  sealedNotValid,    // "$" and text that is no sealed secret
  notBase32,         // a character outside the base32 alphabet
  noWholeByte,       // empty, or too short for one byte
  secretTooLong,     // more than 64 bytes
  badAlgorithm,
  badDigits,
  badInterval,
  extraOption,  // a fourth option that is no counter, or a fifth that is not empty
  steamCounter, // STEAM with a counter
  counterStep,  // a counter and a step
  afterTable,   // an entry after the 100th, which the list does not hold
  lineTooLong,  // refused within the first 511 characters, which are all the loader reads
};

// The reason as the "Skipped lines" window shows it.
const char *skipReasonText(SkipReason reason);

constexpr int maxSkippedLines = 200;  // recorded with their reasons; the rest only counted

struct SkippedLine {
  int32_t lineNumber;
  SkipReason reason;
  char name[maxNameLength + 1];  // the text before the line's last ':'; empty when none
};

struct SkippedLines {
  SkippedLine lines[maxSkippedLines];  // in file order
  int32_t count;                       // recorded, 0 to maxSkippedLines
  int32_t more;                        // skipped beyond those recorded
};
extern SkippedLines skippedLines;  // rebuilt by every load

// "Line 12  name: reason", or "Line 12: reason" for a line without a name.
void skippedLineRow(const SkippedLine &line, char *row, size_t size);
