#pragma once
// The ChaCha20 stream cipher of RFC 8439, bare: no authentication.
#include <cstdint>

// Writes the 64-byte keystream block of a 16-word state; the state is not changed.
void chacha20Block(const uint32_t state[16], uint8_t block[64]);

// XORs length bytes of data in place with the keystream from the block counter on.
// The counter wraps modulo 2^32 without touching the nonce. Length <= 0 does nothing.
void chacha20Xor(const uint8_t key[32], const uint8_t nonce[12], uint32_t counter, uint8_t *data,
                 int32_t length);
