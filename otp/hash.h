#pragma once
// SHA-1, SHA-256 and SHA-512 (FIPS 180-4) of short messages, keyed by HashAlgorithm: hash.cpp,
// with one source per function (sha1.cpp, sha256*.cpp, sha512.cpp).
#include <cstddef>
#include <cstdint>

using HashAlgorithm = int;
constexpr HashAlgorithm SHA1 = 0;
constexpr HashAlgorithm SHA256 = 1;
constexpr HashAlgorithm SHA512 = 2;

constexpr size_t maxHashMessage = 247;  // SHA1 and SHA256; SHA512 takes at most 239
constexpr size_t maxHashMessageSha512 = 239;

// FIPS 180-4 4.2.3 and 5.3.5, each 64-bit value as high word then low word; SHA-256 uses the high
// words.
extern const uint32_t sha512Constants[160];
extern const uint32_t sha512InitialValues[16];

const char *algorithmName(
    int algorithm);             // "SHA1", "SHA256", "SHA512"; any other value gives "SHA1"
int digestSize(int algorithm);  // 20, 32, 64 (any other value: 64)
int blockSize(int algorithm);   // 64, 64, 128 (any other value: 64)

// Nothing here wipes: a hash of key material is one step of a code or a derivation, which
// calls wipeStackBelow once, when it is done. Until then the prepared message, the chaining
// values, the schedules and the working variables lie in the frames of these functions, below
// the caller's (hashMessage is never inlined, so its caller's stack wipe reaches them).

// Writes digestSize(algorithm) bytes to digest, which may overlap message.
void hashMessage(int algorithm, const uint8_t *message, size_t length, uint8_t *digest);

// One compression of one block into the state.
void sha1Block(uint32_t state[5], const uint8_t block[64]);
void sha256Block(uint32_t state[8], const uint8_t block[64]);
void sha512Block(uint64_t state[8], const uint8_t block[128]);
