#pragma once
// The HOTP value of RFC 4226 over SHA-1, SHA-256 or SHA-512 (RFC 6238 uses it with a time counter).
#include <cstddef>
#include <cstdint>

// The 31-bit number that dynamic truncation takes from the MAC of the counter.
uint32_t hotpTruncated(int algorithm, const uint8_t *secret, size_t secretLength,
                       uint64_t counter);

// The value below 10^digits (digits 1 to 9) for the secret at the counter.
uint32_t hotpValue(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                   uint64_t counter);
