#pragma once
// Salts and nonces, and the message that makeSaltOrNonce hashes, built in the open so that its
// layout can be checked.
#include <cstdint>

// n (<= 32) bytes that differ from call to call: SHA-256 of the label, the time, the
// milliseconds since start, the raised nonceCounter and bytes of the system's random source.
// false, with out untouched, when the random source gave no bytes.
bool makeSaltOrNonce(const char *label, uint8_t *out, int n);

constexpr int nonceLabelLimit = 60;  // label bytes taken at most
constexpr int nonceRandomSize = 32;  // random bytes appended when the system gives them
constexpr int nonceMessageSize = nonceLabelLimit + 1 + 3 * 4 + nonceRandomSize;

// Writes the first min(strlen(label), 60) label bytes, a zero byte, seconds, milliseconds and
// counter as 4 bytes big-endian each, then randomLength (0 to 32) random bytes; returns the
// message length. A null label counts as empty.
int buildNonceMessage(const char *label, uint32_t seconds, uint32_t milliseconds, uint32_t counter,
                      const uint8_t *random, int randomLength, uint8_t message[nonceMessageSize]);

// The message of the next salt or nonce: the time of day, the milliseconds since start, the
// raised keyState.nonceCounter and 32 bytes of randomSource. 0 when the source gave none:
// then neither the message nor the counter is touched.
int nextNonceMessage(const char *label, uint8_t message[nonceMessageSize]);

// Milliseconds since the monotonic clock was first read at program load, cut to 32 bits.
uint32_t millisecondsSinceStart();
