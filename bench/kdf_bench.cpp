// Key derivation speed, all in one run so that the ratios share the machine's state: our
// derivation as dispatched, our portable path, the plain design (one hmac() per iteration, four
// compressions), OpenSSL's PKCS5_PBKDF2_HMAC, and the floor, two chained compressions of our own
// SHA-extension code per iteration. Prints the medians in ns per iteration and their ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "otp/hash.h"
#include "otp/hmac.h"
#include "otp/sha256_dispatch.h"
#include "otp/sha256_ni.h"
#include "vault/pbkdf2.h"

namespace {

constexpr uint32_t iterationsPerCall = 100000;  // a newly set password's count
const uint8_t password[] = "correct horse battery staple";
const uint8_t salt[16] = {0x4b, 0x41, 0x56, 0x52, 0x49, 0x4e, 0x2d, 0x73,
                          0x61, 0x6c, 0x74, 0x2d, 0x62, 0x65, 0x6e, 0x63};
constexpr size_t passwordLength = sizeof password - 1;

// The plain design, kept as the reference: hmac() hashes both key blocks afresh every iteration.
void plainPbkdf2(const uint8_t *pw, size_t pwLength, const uint8_t *s, size_t sLength,
                 uint32_t iterations, uint8_t key[32]) {
  uint8_t block[64];
  memcpy(block, s, sLength);
  memcpy(block + sLength, "\0\0\0\1", 4);
  uint8_t u[32], t[32];
  hmac(SHA256, pw, pwLength, block, sLength + 4, u);
  memcpy(t, u, sizeof t);
  for (uint32_t i = 1; i < iterations; i++) {
    hmac(SHA256, pw, pwLength, u, sizeof u, u);
    for (int j = 0; j < 32; j++) t[j] ^= u[j];
  }
  memcpy(key, t, sizeof t);
}

void countIterations(benchmark::State &state) {
  const double done = double(state.iterations()) * iterationsPerCall;
  state.SetItemsProcessed(int64_t(done));
  state.counters["per_iteration"] =
      benchmark::Counter(done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ours(benchmark::State &state, bool portable) {
  forcePortableSha256(portable);
  uint8_t key[32];
  for (auto _ : state) {
    pbkdf2HmacSha256(password, passwordLength, salt, sizeof salt, iterationsPerCall, key);
    benchmark::DoNotOptimize(key);
  }
  forcePortableSha256(false);
  countIterations(state);
}

void plain(benchmark::State &state) {
  uint8_t key[32];
  for (auto _ : state) {
    plainPbkdf2(password, passwordLength, salt, sizeof salt, iterationsPerCall, key);
    benchmark::DoNotOptimize(key);
  }
  countIterations(state);
}

void openssl(benchmark::State &state) {
  uint8_t key[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(password), int(passwordLength), salt,
                      int(sizeof salt), int(iterationsPerCall), EVP_sha256(), 32, key);
    benchmark::DoNotOptimize(key);
  }
  countIterations(state);
}

#if defined(__x86_64__)
// Two compressions per iteration, each starting from the last one's state: only the latency of
// the rounds, with no HMAC around them. The message is loop-invariant, so its schedule may even
// be hoisted: nothing built on these instructions can be faster.
KAVRIN_SHA_TARGET __attribute__((noinline)) void chainedCompressions(uint32_t state[8],
                                                                     const uint8_t block[64],
                                                                     uint32_t count) {
  shani::RoundConstants constants;
  shani::fillRoundConstants(constants);
  shani::State s = shani::loadState(state);
  const __m128i m0 = shani::loadWords(block), m1 = shani::loadWords(block + 16);
  const __m128i m2 = shani::loadWords(block + 32), m3 = shani::loadWords(block + 48);
  for (uint32_t i = 0; i < count; i++) {
    shani::compress(s, m0, m1, m2, m3, constants);
    shani::compress(s, m0, m1, m2, m3, constants);
  }
  shani::storeState(s, state);
}
#endif

void floorOfHardware(benchmark::State &state) {
#if defined(__x86_64__)
  if (sha256HardwareKernels() == nullptr) {
    state.SkipWithError("this CPU has no SHA extensions");
    return;
  }
  uint8_t block[64];
  for (int i = 0; i < 64; i++) block[i] = uint8_t(i * 37);
  uint32_t s[8] = {};
  for (auto _ : state) {
    chainedCompressions(s, block, iterationsPerCall);
    benchmark::DoNotOptimize(s);
  }
  countIterations(state);
#else
  state.SkipWithError("no SHA extensions on this architecture");
#endif
}

// Keeps the median real time of each benchmark (or its only run) beside the usual console output.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nsPerIteration;

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool only = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !only) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      nsPerIteration[run.run_name.function_name] = seconds * 1e9 / iterationsPerCall;
    }
  }
};

const char *const names[] = {"dispatched", "portable", "plain", "openssl", "floor"};
const char *const labels[] = {"our derivation, as dispatched", "our derivation, portable path",
                              "plain design, hmac() per iteration", "OpenSSL PKCS5_PBKDF2_HMAC",
                              "floor: two chained SHA-NI compressions"};

void printTable(const std::map<std::string, double> &ns) {
  const auto find = [&](const char *name) {
    const auto it = ns.find(name);
    return it == ns.end() ? 0.0 : it->second;
  };
  const double reference = find("openssl"), floor = find("floor");
  std::printf("\nMedians, ns per PBKDF2 iteration (%u iterations a call; SHA extensions %s)\n",
              iterationsPerCall, sha256HardwareKernels() ? "present" : "absent");
  std::printf("| %-40s | %10s | %10s | %8s |\n", "implementation", "ns/iter", "vs OpenSSL",
              "vs floor");
  std::printf("|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(10, '-').c_str());
  for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
    const double value = find(names[i]);
    if (value == 0) continue;
    std::printf("| %-40s | %10.1f | %10.2f | ", labels[i], value,
                reference > 0 ? value / reference : 0.0);
    if (floor > 0)
      std::printf("%8.2f |\n", value / floor);
    else
      std::printf("%8s |\n", "-");
  }
  const double plainValue = find("plain");
  if (plainValue > 0)
    std::printf("portable / plain: %.2f   dispatched / plain: %.2f\n",
                find("portable") / plainValue, find("dispatched") / plainValue);
}

// The largest count a file may ask for, timed once as the user would wait for it.
void timeLargestCount() {
  constexpr uint32_t largest = 10000000;
  uint8_t key[32];
  const auto start = std::chrono::steady_clock::now();
  pbkdf2HmacSha256(password, passwordLength, salt, sizeof salt, largest, key);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(key);
  std::printf("%u iterations, as dispatched: %.3f s\n", largest, took.count());
}

}  // namespace

int main(int argc, char **argv) {
  // Repetitions run in random order, so a slow spell of a shared machine spreads over all rows
  // instead of landing on one; both can be overridden on the command line.
  std::vector<char *> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=9";
  args.insert(args.begin() + 1, {interleave, repetitions});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  const auto add = [](const char *name, auto function) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->DisplayAggregatesOnly(true);
  };
  add(names[0], [](benchmark::State &state) { ours(state, false); });
  add(names[1], [](benchmark::State &state) { ours(state, true); });
  add(names[2], plain);
  add(names[3], openssl);
  add(names[4], floorOfHardware);

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(reporter.nsPerIteration);
  timeLargestCount();
  return 0;
}
