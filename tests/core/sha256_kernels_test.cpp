// The SHA-256 kernels: the SHA-extension code against the portable code on random input, both
// against FIPS 180-4 and against hmac(), and the switch that forces the portable path.
#include "otp/sha256_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "otp/hash.h"
#include "otp/hmac.h"

namespace {

struct Path {
  const char *name;
  const Sha256Kernels *kernels;  // null: not on this CPU
};

// Both paths, so every property below is checked on each; the hardware one only where it runs.
const Path paths[] = {{"portable", &sha256PortableKernels}, {"hardware", sha256HardwareKernels()}};

class KernelPath : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (GetParam().kernels == nullptr) GTEST_SKIP() << "this CPU has no SHA extensions";
  }
  const Sha256Kernels &kernels() const { return *GetParam().kernels; }
  std::mt19937 random{180};
};

std::string pathName(const ::testing::TestParamInfo<Path> &info) { return info.param.name; }
void PrintTo(const Path &path, std::ostream *out) { *out << path.name; }

void initialState(uint32_t state[8]) {
  for (int i = 0; i < 8; ++i) state[i] = sha512InitialValues[2 * i];
}

// FIPS 180-4 example "abc" (one block) and the state after the first block of the 448-bit
// example "abcdbcdecdefghijklmnopq..." (NIST CSRC, SHA256.pdf, intermediate values).
TEST_P(KernelPath, OneBlockGivesThePublishedStates) {
  struct Case {
    const char *message;
    uint32_t state[8];
  };
  const Case cases[] = {
      {"abc",
       {0xba7816bf, 0x8f01cfea, 0x414140de, 0x5dae2223, 0xb00361a3, 0x96177a9c, 0xb410ff61,
        0xf20015ad}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x85e655d6, 0x417a1795, 0x3363376a, 0x624cde5c, 0x76e09589, 0xcac5f811, 0xcc4b32c1,
        0xf20e533a}},
  };
  for (const Case &c : cases) {
    const size_t length = strlen(c.message);
    uint8_t block[64] = {};
    memcpy(block, c.message, length);
    block[length] = 0x80;  // FIPS 180-4 5.1.1; the length field fits only behind "abc"
    if (length < 56) block[63] = uint8_t(8 * length);
    uint32_t state[8];
    initialState(state);
    kernels().block(state, block);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.state[i], state[i]) << c.message << ", word " << i;
  }
}

// One round of the kernel is one hmac() of U under the prepared key, and t collects the XOR.
TEST_P(KernelPath, HmacRoundsEqualHmacCalls) {
  const size_t keyLengths[] = {0, 1, 20, 55, 56, 63, 64};
  const uint32_t counts[] = {0, 1, 2, 3, 17};
  for (size_t keyLength : keyLengths) {
    for (uint32_t count : counts) {
      uint8_t key[64], u[32], t[32];
      for (uint8_t &byte : key) byte = uint8_t(random());
      for (uint8_t &byte : u) byte = uint8_t(random());
      for (uint8_t &byte : t) byte = uint8_t(random());

      Sha256HmacStates states;
      sha256HmacPrepare(kernels(), key, keyLength, states);
      uint32_t uWords[8], tWords[8];
      for (int i = 0; i < 8; ++i) {
        uWords[i] = uint32_t(u[4 * i]) << 24 | uint32_t(u[4 * i + 1]) << 16 |
                    uint32_t(u[4 * i + 2]) << 8 | u[4 * i + 3];
        tWords[i] = uint32_t(t[4 * i]) << 24 | uint32_t(t[4 * i + 1]) << 16 |
                    uint32_t(t[4 * i + 2]) << 8 | t[4 * i + 3];
      }
      kernels().hmacRounds(states, uWords, tWords, count);

      for (uint32_t i = 0; i < count; ++i) {
        hmac(SHA256, key, keyLength, u, sizeof u, u);
        for (int j = 0; j < 32; ++j) t[j] ^= u[j];
      }
      for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(u[i], uint8_t(uWords[i / 4] >> (24 - 8 * (i % 4))))
            << "key " << keyLength << " bytes, " << count << " rounds, u byte " << i;
        ASSERT_EQ(t[i], uint8_t(tWords[i / 4] >> (24 - 8 * (i % 4))))
            << "key " << keyLength << " bytes, " << count << " rounds, t byte " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, KernelPath, ::testing::ValuesIn(paths), pathName);

TEST(Sha256Dispatch, HardwareBlockMatchesThePortableOneOnRandomStatesAndBlocks) {
  const Sha256Kernels *hardware = sha256HardwareKernels();
  if (hardware == nullptr) GTEST_SKIP() << "this CPU has no SHA extensions";
  std::mt19937 random(6);
  for (int round = 0; round < 2000; ++round) {
    uint32_t ours[8], reference[8];
    uint8_t block[64];
    for (uint32_t &word : ours) word = random();
    for (uint8_t &byte : block) byte = uint8_t(random());
    memcpy(reference, ours, sizeof ours);
    hardware->block(ours, block);
    sha256Block(reference, block);
    ASSERT_EQ(0, memcmp(reference, ours, sizeof ours)) << "round " << round;
  }
}

TEST(Sha256Dispatch, ForcingThePortablePathTakesEffectAndCanBeUndone) {
  const Sha256Kernels *hardware = sha256HardwareKernels();
  forcePortableSha256(true);
  EXPECT_EQ(&sha256PortableKernels, &sha256Kernels());
  forcePortableSha256(false);
  EXPECT_EQ(hardware != nullptr ? hardware : &sha256PortableKernels, &sha256Kernels());
}

}  // namespace
