#pragma once
// Base32 text (RFC 4648 section 6 alphabet), lenient in what it reads, compact in what it writes.
#include <cstdint>

extern const char base32Alphabet[33];

// Decodes a NUL-terminated text; returns the byte count (0 to capacity), or -1 for a character
// outside the alphabet or more than capacity bytes. Blanks, tabs, '-' and '=' are skipped.
int base32Decode(const char *text, uint8_t *output, int capacity);

// Writes ceil(8 * length / 5) characters and a NUL; no '=' padding.
void base32Encode(const uint8_t *data, int length, char *text);
constexpr int base32TextSize(int length) { return length > 0 ? (length * 8 + 4) / 5 + 1 : 1; }
