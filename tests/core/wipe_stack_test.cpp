// wipeBytes against the optimiser: a function fills a local buffer with a secret pattern,
// wipes it and returns; the test then scans the stack that function ran on for the pattern
// (owned_stack.h: a stack the test owns, so the scan sees exactly what the function left
// behind). This test is built at -O2 with link-time optimisation and with the wipe's source
// compiled in (tests/tools/CMakeLists.txt), so the wipe can be inlined like any other call
// and its stores judged dead if they could be.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/owned_stack.h"
#include "otp/wipe.h"

namespace {

constexpr size_t secretSize = 64;

// The secret's bytes come from a volatile seed so that they are made at run time, not
// folded into constants the scan would also find in the program's own code.
volatile uint8_t seed = 0xC7;

uint8_t patternByte(size_t i) { return uint8_t((i * 73) ^ 0x5A); }

// Keeps the buffer in memory and counts as a use of every byte, as real work on a secret
// would; after it the buffer is dead.
inline void useBuffer(uint8_t *buffer) { asm volatile("" : : "r"(buffer) : "memory"); }

__attribute__((noinline)) void fill(uint8_t *buffer) {
  uint8_t s = seed;
  for (size_t i = 0; i < secretSize; i++) buffer[i] = uint8_t(patternByte(i) + s - 0xC7);
}

__attribute__((noinline)) void workThenWipe() {
  uint8_t secret[secretSize];
  fill(secret);
  useBuffer(secret);
  wipeBytes(secret, sizeof secret);
}

__attribute__((noinline)) void workThenMemset() {
  uint8_t secret[secretSize];
  fill(secret);
  useBuffer(secret);
  memset(secret, 0, sizeof secret);
}

__attribute__((noinline)) void workThenLeave() {
  uint8_t secret[secretSize];
  fill(secret);
  useBuffer(secret);
}

// Runs function on the owned stack and reports whether 16 bytes of the pattern are left.
bool leavesPattern(void (*function)()) {
  ownedstack::Needle pattern{"the pattern", {}};
  for (size_t i = 0; i < 16; i++) pattern.bytes.push_back(patternByte(i + 8));
  return !ownedstack::leftBy(function, [&] {
            return std::vector<ownedstack::Needle>{pattern};
          }).empty();
}

// The scan sees a secret left on the stack. Whether a plain memset of a dead buffer survives
// depends on the compiler; that is logged, not judged.
TEST(WipeStackTest, WithoutClearingTheScanFindsTheSecret) {
  EXPECT_TRUE(leavesPattern(workThenLeave));
  printf("the optimiser %s the plain memset of the dead buffer\n",
         leavesPattern(workThenMemset) ? "dropped" : "kept");
}

// Nothing binds the wipe's call before the run: the test, like the program, is linked with
// every call bound at load, so no dynamic linker runs on this stack.
TEST(WipeStackTest, WipedSecretLeavesNoTraceOnTheStack) {
  EXPECT_FALSE(leavesPattern(workThenWipe));
}

}  // namespace
