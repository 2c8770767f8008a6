// hashMessage and the size and name operations.
#include "otp/hash.h"

#include <cassert>
#include <cstring>

const char *algorithmName(int algorithm) {
  if (algorithm == SHA256) return "SHA256";
  if (algorithm == SHA512) return "SHA512";
  return "SHA1";
}

int digestSize(int algorithm) {
  if (algorithm == SHA1) return 20;
  if (algorithm == SHA256) return 32;
  return 64;
}

int blockSize(int algorithm) { return algorithm == SHA512 ? 128 : 64; }

namespace {

// Swapped in a register and stored whole: assembled byte by byte, the digest bytes were
// gathered in a stack temporary on their way out, a copy no wipe reaches.
inline void store32(uint8_t *p, uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, 4);
}

}  // namespace

// Its working buffer and state stay in its own frame, below its caller's, where the caller's
// one stack wipe at the end of a code or a derivation reaches them.
__attribute__((noinline)) void hashMessage(int algorithm, const uint8_t *message, size_t length,
                                           uint8_t *digest) {
  // Outside the interface (no caller passes either): an algorithm other than 0, 1 and 2, or
  // a message whose prepared form would not fit the 256-byte working buffer. Debug builds
  // stop on the assertion; otherwise the call writes digestSize(algorithm) zero bytes (the
  // size the caller provides) and reads no byte of the message, so nothing outside the
  // caller's storage is touched.
  const bool known = algorithm == SHA1 || algorithm == SHA256 || algorithm == SHA512;
  const size_t limit = algorithm == SHA512 ? maxHashMessageSha512 : maxHashMessage;
  assert(known && "hashMessage: unknown algorithm");
  assert(length <= limit && "hashMessage: message longer than the working buffer takes");
  if (!known || length > limit) {
    std::memset(digest, 0, size_t(digestSize(algorithm)));
    return;
  }

  // Steps 1 to 5: the prepared message in the working buffer. The message is copied before
  // any digest byte is written, so digest may share storage with message.
  const size_t b = size_t(blockSize(algorithm));
  uint8_t buffer[256];
  if (length > 0) std::memcpy(buffer, message, length);
  buffer[length] = 0x80;
  const size_t total = (length + 1 + b / 8 + b - 1) / b * b;
  std::memset(buffer + length + 1, 0, total - length - 1);
  store32(buffer + total - 4, uint32_t(8 * length));

  // Steps 6 to 8: initial state, the blocks in order, the state big-endian into the digest.
  if (algorithm == SHA1) {
    uint32_t state[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
    for (size_t offset = 0; offset < total; offset += 64) sha1Block(state, buffer + offset);
    for (int i = 0; i < 5; ++i) store32(digest + 4 * i, state[i]);
  } else if (algorithm == SHA256) {
    uint32_t state[8];
    for (int i = 0; i < 8; ++i) state[i] = sha512InitialValues[2 * i];
    for (size_t offset = 0; offset < total; offset += 64) sha256Block(state, buffer + offset);
    for (int i = 0; i < 8; ++i) store32(digest + 4 * i, state[i]);
  } else {
    uint64_t state[8];
    for (int i = 0; i < 8; ++i)
      state[i] = (uint64_t(sha512InitialValues[2 * i]) << 32) | sha512InitialValues[2 * i + 1];
    for (size_t offset = 0; offset < total; offset += 128) sha512Block(state, buffer + offset);
    for (int i = 0; i < 8; ++i) {
      store32(digest + 8 * i, uint32_t(state[i] >> 32));
      store32(digest + 8 * i + 4, uint32_t(state[i]));
    }
  }
}
