// Choosing the SHA-256 kernels: the CPU is asked once, and a switch forces the portable ones.
#include "otp/sha256_dispatch.h"

#if defined(__x86_64__)
#include <cpuid.h>

#include <atomic>

extern const Sha256Kernels sha256HardwareKernelTable;  // sha256_ni.cpp
#endif

namespace {

bool portableForced = false;  // set by tests and benchmarks only

#if defined(__x86_64__)
bool cpuHasShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const bool sha = (ebx & (1u << 29)) != 0;  // leaf 7, EBX bit 29: the SHA extensions
  return ssse3 && sse41 && sha;
}
#endif

}  // namespace

const Sha256Kernels *sha256HardwareKernels() {
#if defined(__x86_64__)
  // CPUID is slow (and traps under a hypervisor), so it is asked once. Not a function-local
  // static: its guard would link the C++ runtime's exception machinery, whose set-up every run
  // of kavrin-cli would pay; two threads asking at once both get the same answer.
  static std::atomic<int> known{0};  // 0 not asked yet, 1 present, 2 absent
  int answer = known.load(std::memory_order_relaxed);
  if (answer == 0) {
    answer = cpuHasShaExtensions() ? 1 : 2;
    known.store(answer, std::memory_order_relaxed);
  }
  return answer == 1 ? &sha256HardwareKernelTable : nullptr;
#else
  return nullptr;
#endif
}

void forcePortableSha256(bool force) { portableForced = force; }

const Sha256Kernels &sha256Kernels() {
  const Sha256Kernels *hardware = sha256HardwareKernels();
  return hardware != nullptr && !portableForced ? *hardware : sha256PortableKernels;
}
