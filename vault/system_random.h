#pragma once
// Bytes from the kernel's random source.
#include <cstddef>
#include <cstdint>

// Fills the length bytes of out and returns true, or returns false when neither getrandom(2) nor
// /dev/urandom delivered them all (out then holds nothing to rely on).
bool readSystemRandom(uint8_t *out, size_t length);

// The source that salts and nonces draw from, with the same contract: readSystemRandom,
// replaced by tests only (a source that fails, or one that gives known bytes).
extern bool (*randomSource)(uint8_t *out, size_t length);
