#pragma once
// The text of a one-time code: the HOTP value in decimal digits, or, for Steam's accounts, the
// truncated number written in five characters of Steam's own alphabet.
#include <cstddef>
#include <cstdint>

#include "otp/hash.h"

// An algorithm value beside SHA1, SHA256 and SHA512: HMAC-SHA1 over 30-second steps, the code
// in five characters of steamAlphabet. It is no hash: hashing functions never see it.
constexpr int STEAM = 3;
constexpr int steamDigits = 5;
constexpr int steamInterval = 30;
constexpr char steamAlphabet[] = "23456789BCDFGHJKMNPQRTVWXY";

constexpr size_t codeTextSize = 10;  // nine characters at most, and the NUL

// The code of the secret at the counter: digits decimal characters (1 to 9, leading zeros
// kept), or for STEAM the truncated value modulo 26 per character, least significant first.
void codeTextAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint64_t counter, char text[codeTextSize]);

// "STEAM" for STEAM, otherwise the hash's name.
const char *codeAlgorithmName(int algorithm);
