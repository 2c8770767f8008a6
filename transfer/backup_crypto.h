#pragma once
// The ciphers and key derivations of the phone apps' backups, on OpenSSL's libcrypto, opened
// when first needed. Every
// count and size is checked against the limits below before any work: a hostile backup never
// makes the program derive for minutes or allocate gigabytes.
#include <cstddef>
#include <cstdint>

constexpr uint64_t maxScryptN = uint64_t(1) << 20;
constexpr uint64_t maxScryptRTimesP = 64;
constexpr uint64_t maxScryptMemory = uint64_t(256) << 20;  // bytes: 128 * r * (N + p + 2)
constexpr uint64_t maxPbkdf2Iterations = 10'000'000;
constexpr size_t gcmTagSize = 16;
constexpr size_t backupKeySize = 32;  // AES-256

// True when scrypt with these parameters stays within the limits (N a power of two > 1).
bool scryptAllowed(uint64_t n, uint64_t r, uint64_t p);

// A 32-byte key by scrypt; false when the parameters are refused or OpenSSL fails.
bool scryptKey(const char *password, size_t passwordLength, const uint8_t *salt, size_t saltLength,
               uint64_t n, uint64_t r, uint64_t p, uint8_t key[backupKeySize]);

enum class Pbkdf2Hash : int { sha1, sha256 };
// A 32-byte key by PBKDF2 (OpenSSL's); false when iterations is 0 or over the limit.
bool pbkdf2Key(Pbkdf2Hash hash, const char *password, size_t passwordLength, const uint8_t *salt,
               size_t saltLength, uint64_t iterations, uint8_t key[backupKeySize]);

// AES-256-GCM with no additional data. Open: the plain text (as long as the cipher text) into
// plain when the tag holds, else false and plain wiped. Seal: cipher text and tag.
bool aesGcmOpen(const uint8_t key[backupKeySize], const uint8_t *nonce, size_t nonceLength,
                const uint8_t *cipherText, size_t length, const uint8_t tag[gcmTagSize],
                uint8_t *plain);
bool aesGcmSeal(const uint8_t key[backupKeySize], const uint8_t *nonce, size_t nonceLength,
                const uint8_t *plain, size_t length, uint8_t *cipherText, uint8_t tag[gcmTagSize]);

// SHA-256 of data (andOTP's old backups take it as their key).
bool sha256Of(const uint8_t *data, size_t length, uint8_t digest[32]);

// libcrypto (opened on first use) is there; every function above fails without it.
bool backupCryptoAvailable();
