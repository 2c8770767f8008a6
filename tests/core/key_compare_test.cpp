// Comparing a key derived from a typed password with the key in force.
#include "vault/key_compare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Equal keys compare equal; a single flipped bit anywhere, the first byte and the last
// included, or every byte different, compares different.
TEST(SameKey, TellsEveryDifferenceWhereverItIs) {
  uint8_t a[32];
  for (int i = 0; i < 32; i++) a[i] = uint8_t(0xA5 ^ (i * 37));
  uint8_t b[32];
  memcpy(b, a, sizeof b);
  EXPECT_TRUE(sameKey(a, b));
  for (int byte = 0; byte < 32; byte++) {
    for (int bit = 0; bit < 8; bit++) {
      SCOPED_TRACE(testing::Message() << "byte " << byte << ", bit " << bit);
      b[byte] = uint8_t(b[byte] ^ (1 << bit));
      EXPECT_FALSE(sameKey(a, b));
      EXPECT_FALSE(sameKey(b, a));
      b[byte] = a[byte];
    }
  }
  for (int i = 0; i < 32; i++) b[i] = uint8_t(~a[i]);
  EXPECT_FALSE(sameKey(a, b));
  const uint8_t zero[32] = {};
  EXPECT_TRUE(sameKey(zero, zero));
}

}  // namespace
