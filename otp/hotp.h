#pragma once
// The HOTP value of RFC 4226 over SHA-1, SHA-256 or SHA-512 (RFC 6238 uses it with a time counter).
#include <cstddef>
#include <cstdint>

// The value below 10^digits (digits 1 to 9) for the secret at the counter.
uint32_t hotpValue(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                   uint32_t counter);
