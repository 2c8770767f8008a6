#pragma once
// Decimal numbers in the entry file: digit counts, time steps, iteration counts.

// Reads an optional '+' or '-' and the decimal digits after it into value. A number too big
// for any range the store checks reads as a huge value of its sign rather than wrapping, so
// the caller's range test refuses it. Returns the position after the digits, or nullptr when
// no digit follows the sign.
const char *readDecimal(const char *text, long long *value);

// 0 when the whole text is one such number from low to high (then written to value), else -1.
int readWholeDecimal(const char *text, long long low, long long high, long long *value);
