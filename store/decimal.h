#pragma once
// Decimal numbers in the entry file: digit counts, intervals, iteration counts.

// Reads an optional '+' or '-' and the decimal digits after it into value. A number too big
// for any range the store checks reads as a huge value of its sign rather than wrapping, so
// the caller's range test refuses it. Returns the position after the digits, or nullptr when
// no digit follows the sign.
const char *readDecimal(const char *text, long long *value);

enum class DecimalRead : int {
  ok = 0,      // the whole text is one number from low to high, written to value
  notANumber,  // no digit after the sign, or something after the digits
  outOfRange,  // a number, but below low or above high
};
DecimalRead readWholeDecimal(const char *text, long long low, long long high, long long *value);
