// Salts and nonces: SHA-256 of a label, the clocks, a per-run counter and kernel randomness.
//
// The cipher has no authentication, so a nonce repeated under one key would give away the XOR
// of two secrets. Clock and counter alone repeat across runs (a clock set back, two starts in
// the same second with the same timing), hence the random bytes on top of them, and no salt
// or nonce at all without them.
#include "vault/salt_nonce.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "otp/hash.h"
#include "otp/wipe.h"
#include "vault/master_key.h"
#include "vault/system_random.h"

namespace {

uint64_t monotonicMilliseconds() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const uint64_t startMilliseconds = monotonicMilliseconds();  // read once, at program load

uint8_t *storeBigEndian(uint32_t value, uint8_t *bytes) {
  bytes[0] = uint8_t(value >> 24);
  bytes[1] = uint8_t(value >> 16);
  bytes[2] = uint8_t(value >> 8);
  bytes[3] = uint8_t(value);
  return bytes + 4;
}

}  // namespace

uint32_t millisecondsSinceStart() { return uint32_t(monotonicMilliseconds() - startMilliseconds); }

int buildNonceMessage(const char *label, uint32_t seconds, uint32_t milliseconds, uint32_t counter,
                      const uint8_t *random, int randomLength, uint8_t message[nonceMessageSize]) {
  int labelLength = 0;
  while (label != nullptr && labelLength < nonceLabelLimit && label[labelLength] != '\0') {
    message[labelLength] = uint8_t(label[labelLength]);
    labelLength++;
  }
  uint8_t *next = message + labelLength;
  *next++ = 0;
  next = storeBigEndian(seconds, next);
  next = storeBigEndian(milliseconds, next);
  next = storeBigEndian(counter, next);
  if (random == nullptr || randomLength < 0) randomLength = 0;
  if (randomLength > nonceRandomSize) randomLength = nonceRandomSize;
  if (randomLength > 0) memcpy(next, random, size_t(randomLength));
  return int(next - message) + randomLength;
}

int nextNonceMessage(const char *label, uint8_t message[nonceMessageSize]) {
  uint8_t random[nonceRandomSize];
  if (randomSource(random, sizeof random) == 0) {
    wipeBytes(random, sizeof random);
    return 0;
  }
  keyState.nonceCounter++;  // unsigned: wraps modulo 2^32
  int length = buildNonceMessage(label, uint32_t(time(nullptr)), millisecondsSinceStart(),
                                 keyState.nonceCounter, random, nonceRandomSize, message);
  wipeBytes(random, sizeof random);
  return length;
}

bool makeSaltOrNonce(const char *label, uint8_t *out, int n) {
  if (n <= 0) return true;
  if (n > 32) n = 32;
  uint8_t message[nonceMessageSize];
  uint8_t digest[32];
  int length = nextNonceMessage(label, message);
  if (length > 0) {
    hashMessage(SHA256, message, size_t(length), digest);
    memcpy(out, digest, size_t(n));
  }
  wipeBytes(message, sizeof message);
  wipeBytes(digest, sizeof digest);
  wipeStackBelow();  // the hash's copy of the message, random bytes included
  return length > 0;
}
