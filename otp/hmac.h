#pragma once
// HMAC (RFC 2104) over the hashes of hash.h.
#include <cstddef>
#include <cstdint>

// Writes digestSize(algorithm) bytes to mac, which may overlap key or message. Leaves nothing
// of the key on the stack.
// keyLength <= blockSize(algorithm); messageLength <= 192 - blockSize(algorithm).
void hmac(int algorithm, const uint8_t *key, size_t keyLength, const uint8_t *message,
          size_t messageLength, uint8_t *mac);
