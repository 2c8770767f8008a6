#pragma once
// Base64 text to bytes.
#include <cstddef>
#include <cstdint>

// Standard base64, padding optional, a blank read as "+" (a "+" that a link turned into a
// space). The byte count, or -1 for a character outside the alphabet, a misplaced "=", a
// length no base64 text has, or more than capacity bytes.
long base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity);
