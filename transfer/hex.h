#pragma once
// Hexadecimal text to bytes and back, as the Aegis vault writes its keys, salts and nonces.
#include <cstddef>
#include <cstdint>

// The value of one hexadecimal digit (either case), or -1.
int hexValue(char c);

// The bytes of text (two digits a byte, either case), exactly length / 2 of them; false for an
// odd length, a character that is no digit, or more than capacity bytes (output then wiped).
bool hexDecode(const char *text, size_t length, uint8_t *output, size_t capacity,
               size_t *written);

// Two lowercase digits a byte and a NUL: 2 * length + 1 characters.
void hexEncode(const uint8_t *data, size_t length, char *text);
