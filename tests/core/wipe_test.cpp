// wipeBytes.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "otp/wipe.h"

TEST(WipeTest, ZeroesExactlyTheGivenBytes) {
  uint8_t buffer[40];
  std::memset(buffer, 0xA5, sizeof buffer);
  // Clears offsets 4 to 35, leaving four 0xA5 guard bytes at each end to expose an overrun.
  wipeBytes(buffer + 4, 32);
  for (size_t i = 0; i < sizeof buffer; ++i)
    EXPECT_EQ(buffer[i], i >= 4 && i < 36 ? 0 : 0xA5) << "byte " << i;
}

TEST(WipeTest, LengthZeroWritesNothing) {
  uint8_t buffer[8];
  std::memset(buffer, 0xA5, sizeof buffer);
  wipeBytes(buffer + 4, 0);
  for (uint8_t byte : buffer) EXPECT_EQ(byte, 0xA5);
  // No expectation follows: a null pointer with length zero only has to return without crashing.
  wipeBytes(nullptr, 0);
}

TEST(WipeTest, SingleByteAndOddLengths) {
  for (size_t length = 1; length <= 33; ++length) {
    uint8_t buffer[48];
    std::memset(buffer, 0xFF, sizeof buffer);
    // Guards sit at byte 0 and byte length + 1, at most 34, within the 48.
    wipeBytes(buffer + 1, length);
    EXPECT_EQ(buffer[0], 0xFF);
    for (size_t i = 1; i <= length; ++i) EXPECT_EQ(buffer[i], 0) << length;
    EXPECT_EQ(buffer[length + 1], 0xFF) << length;
  }
}
