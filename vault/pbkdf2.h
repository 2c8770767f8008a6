#pragma once
// PBKDF2-HMAC-SHA256 (RFC 8018), first 32-byte block only.
#include <cstddef>
#include <cstdint>

// password: 0 to 64 bytes; salt: at most 60 bytes; iterations >= 1.
void pbkdf2HmacSha256(const uint8_t *password, size_t passwordLength, const uint8_t *salt,
                      size_t saltLength, uint32_t iterations, uint8_t key[32]);
