// HMAC (RFC 2104) over the hash functions of hash.h.
#include "otp/hmac.h"

#include <cassert>
#include <cstring>

#include "otp/hash.h"
#include "otp/wipe.h"

void hmac(int algorithm, const uint8_t *key, size_t keyLength, const uint8_t *message,
          size_t messageLength, uint8_t *mac) {
  const size_t b = size_t(blockSize(algorithm));
  const size_t d = size_t(digestSize(algorithm));

  // Outside the interface (no caller passes any of them): an unknown algorithm, a key longer
  // than one block (refused, not hashed first) or a message longer than 192 - b bytes. Debug
  // builds stop on the assertion; otherwise the call writes d zero bytes to mac and reads
  // neither key nor message.
  const bool known = algorithm == SHA1 || algorithm == SHA256 || algorithm == SHA512;
  assert(known && "hmac: unknown algorithm");
  assert(keyLength <= b && "hmac: key longer than one block");
  assert(messageLength <= 192 - b && "hmac: message longer than the work buffer takes");
  if (!known || keyLength > b || messageLength > 192 - b) {
    std::memset(mac, 0, d);
    return;
  }

  uint8_t keyBlock[128];
  uint8_t work[192];
  uint8_t innerDigest[64];

  // Step 1: the key, used directly, at the start of a zero-filled block. Key and message are
  // both copied into this call's storage (steps 1 and 2) before mac is written (step 5), so
  // mac may share storage with either.
  std::memset(keyBlock, 0, sizeof keyBlock);
  if (keyLength > 0) std::memcpy(keyBlock, key, keyLength);

  // Steps 2 and 3: inner hash over (key block XOR 0x36) followed by the message.
  for (size_t i = 0; i < b; ++i) work[i] = keyBlock[i] ^ 0x36;
  if (messageLength > 0) std::memcpy(work + b, message, messageLength);
  hashMessage(algorithm, work, b + messageLength, innerDigest);

  // Steps 4 and 5: outer hash over (key block XOR 0x5c) followed by the inner digest.
  for (size_t i = 0; i < b; ++i) work[i] = keyBlock[i] ^ 0x5c;
  std::memcpy(work + b, innerDigest, d);
  hashMessage(algorithm, work, b + d, mac);

  // Key material, wiped once the MAC is done: here the key block, both padded key blocks of
  // the work buffer and the inner digest (which, with the outer pad, yields the MAC); below,
  // the two hashes' copies of the padded blocks, their chaining values and schedules.
  wipeBytes(keyBlock, sizeof keyBlock);
  wipeBytes(work, sizeof work);
  wipeBytes(innerDigest, sizeof innerDigest);
  wipeStackBelow();
}
