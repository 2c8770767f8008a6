// wipeBytes against the optimiser: a function fills a local buffer with a secret pattern,
// wipes it and returns; the test then scans the stack that function ran on for the pattern.
// The stack is a buffer the test owns (a thread created with pthread_attr_setstack), so the
// scan sees exactly what the function left behind. This test alone is built at -O2 with
// link-time optimisation and with the wipe's source compiled in (tests/tools/CMakeLists.txt),
// so the wipe can be inlined like any other call and its stores judged dead if they could be.
//
// The controls: with no clearing the pattern is found (the scan works), and with a plain
// memset, a dead store the compiler may drop, it is found too where the compiler drops it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "otp/wipe.h"

namespace {

constexpr size_t stackSize = 256 * 1024;
alignas(4096) uint8_t threadStack[stackSize];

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

std::atomic<int> phase{0};  // 1: the function has returned; 2: the scan is done

// Calls the function one kilobyte deeper than the rest of the thread's work, so that nothing
// this thread does afterwards reaches the dead frame.
__attribute__((noinline)) void callDeeper(void (*function)()) {
  volatile uint8_t padding[1024];
  padding[0] = 0;
  function();
  padding[1] = padding[0];
}

// After the function returns the thread holds still, calling nothing, until the scan is done:
// its exit would run library code over the dead frame.
void *runOnThread(void *function) {
  callDeeper(reinterpret_cast<void (*)()>(function));
  phase.store(1);
  while (phase.load() != 2) {
  }
  return nullptr;
}

// Whether the stack holds 16 bytes of the pattern in a row anywhere; read without the address
// sanitizer's checks, since the stack's dead frames may still be marked.
__attribute__((no_sanitize_address)) bool stackHoldsPattern() {
  uint8_t needle[16];
  for (size_t i = 0; i < sizeof needle; i++) needle[i] = patternByte(i + 8);
  const volatile uint8_t *stack = threadStack;
  for (size_t at = 0; at + sizeof needle <= stackSize; at++) {
    size_t k = 0;
    while (k < sizeof needle && stack[at + k] == needle[k]) k++;
    if (k == sizeof needle) return true;
  }
  return false;
}

// Runs function on the owned stack, cleared first, and reports whether the pattern is left.
bool leavesPattern(void (*function)()) {
  memset(threadStack, 0, stackSize);
  phase.store(0);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  EXPECT_EQ(0, pthread_attr_setstack(&attributes, threadStack, stackSize));
  pthread_t thread;
  EXPECT_EQ(0, pthread_create(&thread, &attributes, runOnThread, reinterpret_cast<void *>(function)));
  while (phase.load() != 1) {
  }
  bool found = stackHoldsPattern();
  phase.store(2);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return found;
}

TEST(WipeStackTest, WithoutClearingTheScanFindsTheSecret) { EXPECT_TRUE(leavesPattern(workThenLeave)); }

TEST(WipeStackTest, WipedSecretLeavesNoTraceOnTheStack) {
  // Lazy binding saves vector registers on the stack; bind the wipe's calls before the run.
  uint8_t warm[secretSize];
  wipeBytes(warm, sizeof warm);
  EXPECT_FALSE(leavesPattern(workThenWipe));
}

TEST(WipeStackTest, PlainMemsetOfADeadBufferIsDropped) {
  if (!leavesPattern(workThenMemset))
    GTEST_SKIP() << "this build kept the dead memset, so the control shows nothing here";
  SUCCEED() << "the optimiser removed the memset: the secret stayed on the stack";
}

}  // namespace
