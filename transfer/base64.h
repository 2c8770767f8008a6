#pragma once
// Base64 text to bytes, and bytes to base64 text.
#include <cstddef>
#include <cstdint>

// Standard base64, padding optional, a blank read as "+" (a "+" that a link turned into a
// space). The byte count, or -1 for a character outside the alphabet, a misplaced "=", a
// length no base64 text has, or more than capacity bytes.
long base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity);

// The characters base64Encode writes for length bytes, its NUL included.
constexpr size_t base64TextSize(size_t length) { return (length + 2) / 3 * 4 + 1; }

// Standard base64 with its padding, and a NUL.
void base64Encode(const uint8_t *data, size_t length, char *text);
