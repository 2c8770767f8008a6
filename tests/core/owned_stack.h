#pragma once
// Running code on a stack the test owns and looking at what it left there. The stack is a
// buffer of the test (a thread created with pthread_attr_setstack), cleared before each run,
// so a scan after the run sees exactly what the code left behind: its dead frames, its
// callees' frames and whatever the dynamic linker saved while binding a call.
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ownedstack {

constexpr size_t stackSize = 256 * 1024;
alignas(4096) inline uint8_t threadStack[stackSize];

inline std::atomic<int> phase{0};  // 1: the code has returned; 2: the scan is done

// Runs the code one kilobyte deeper than the rest of the thread's work, so that nothing the
// thread does afterwards reaches its dead frames.
__attribute__((noinline)) inline void callDeeper(const std::function<void()> *code) {
  volatile uint8_t padding[1024];
  padding[0] = 0;
  (*code)();
  padding[1] = padding[0];
}

// After the code returns the thread holds still, calling nothing, until the scan is done: its
// exit would run library code over the dead frames.
inline void *runOnThread(void *code) {
  callDeeper(static_cast<const std::function<void()> *>(code));
  phase.store(1);
  while (phase.load() != 2) {}
  return nullptr;
}

// Runs code on the cleared owned stack and calls scan while the thread holds still after it.
inline void runThenScan(const std::function<void()> &code, const std::function<void()> &scan) {
  // A new thread starts with this thread's registers, which may hold what the test itself
  // just handled (a key it set, a reference it computed), and runs library code of its own
  // before the code (the sanitizer's runtime, whose calls are bound on first use, making the
  // dynamic linker save those registers on the new stack). A first run of nothing binds all
  // of that before any run that is scanned.
  static bool started = false;
  if (!started) {
    started = true;
    runThenScan([] {}, [] {});
  }
  memset(threadStack, 0, stackSize);
  phase.store(0);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (pthread_attr_setstack(&attributes, threadStack, stackSize) != 0) std::abort();
  pthread_t thread;
  if (pthread_create(&thread, &attributes, runOnThread,
                     const_cast<std::function<void()> *>(&code)) != 0)
    std::abort();
  while (phase.load() != 1) {}
  scan();
  phase.store(2);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Byte strings that must not be left on the stack, each under a name for the failure message.
struct Needle {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A needle counts as found where any 8 of its bytes in a row lie on the stack: a spilled
// 64-bit register or two neighbouring words is enough to be a leak, and 8 bytes of key
// material do not turn up by chance in 256 KiB. Windows of one repeated byte (a padded key
// block's tail) are left out: they are no secret.
constexpr size_t window = 8;

struct Find {
  std::string name;  // the needle's
  size_t depth;      // bytes from the top of the stack to the find
};

inline uint64_t load64(const volatile uint8_t *p) {
  uint64_t value = 0;
  for (size_t i = 0; i < window; i++) value |= uint64_t(p[i]) << (8 * i);
  return value;
}

// The needles found on the stack, at most one find per needle (the one nearest the top).
// Read without the address sanitizer's checks, since dead frames may still be marked.
__attribute__((no_sanitize_address)) inline std::vector<Find> findNeedles(
    const std::vector<Needle> &needles) {
  std::unordered_multimap<uint64_t, size_t> windows;  // every 8-byte window of every needle
  for (size_t n = 0; n < needles.size(); n++) {
    const std::vector<uint8_t> &bytes = needles[n].bytes;
    for (size_t at = 0; at + window <= bytes.size(); at++) {
      const uint64_t w = load64(bytes.data() + at);
      if (w != (w & 0xff) * 0x0101010101010101ull) windows.emplace(w, n);
    }
  }
  std::vector<bool> found(needles.size(), false);
  std::vector<Find> finds;
  const volatile uint8_t *stack = threadStack;
  for (size_t at = stackSize - window + 1; at-- > 0;) {
    auto range = windows.equal_range(load64(stack + at));
    for (auto it = range.first; it != range.second; ++it) {
      if (found[it->second]) continue;
      found[it->second] = true;
      finds.push_back({needles[it->second].name, stackSize - at});
    }
  }
  return finds;
}

// Runs code on the owned stack and returns the needles it left there. The needles are made
// after the run, so they may depend on its output (a nonce, say).
inline std::vector<Find> leftBy(const std::function<void()> &code,
                                const std::function<std::vector<Needle>()> &needles) {
  std::vector<Find> finds;
  runThenScan(code, [&] { finds = findNeedles(needles()); });
  return finds;
}

inline std::string describe(const std::vector<Find> &finds) {
  std::string text;
  for (const Find &f : finds)
    text += "\n  " + f.name + ", " + std::to_string(f.depth) + " bytes below the top";
  return text;
}

}  // namespace ownedstack
