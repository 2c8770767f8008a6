#pragma once
// The master key from a typed password, under the salt and count in force: both programs derive
// it the same way, so that a password set in one opens the file in the other.
#include <cstddef>
#include <cstdint>

constexpr size_t maxPasswordLength = 63;  // what the password field holds

// The key of the first length bytes of password (at most maxPasswordLength, no terminating
// zero) with kdfSalt and kdfIterations of keyState; keyState is left alone.
void derivePasswordKey(const char *password, size_t length, uint8_t key[32]);

// Sets masterKey from the password, then encryptionEnabled.
void deriveMasterKeyFrom(const char *password, size_t length);

// The file holds no check value of the key, so a mistyped password opens every secret to wrong
// bytes without a word: whatever would seal those bytes anew asks again. True when the password
// derives the key in force; the candidate key is wiped.
bool passwordGivesKeyInForce(const char *password, size_t length);
