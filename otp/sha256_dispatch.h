#pragma once
// SHA-256 compressions chosen at run time: the x86 SHA extensions where the CPU has them, the
// portable code everywhere else. A caller fetches the kernels once and keeps them for its whole
// loop, so the choice costs nothing per compression.
#include <cstddef>
#include <cstdint>

// The HMAC-SHA256 states of one key (RFC 2104): the compression of the key block XOR 0x36
// (inner) and XOR 0x5c (outer), each from the FIPS 180-4 initial values.
struct Sha256HmacStates {
  uint32_t inner[8];
  uint32_t outer[8];
};

struct Sha256Kernels {
  // One FIPS 180-4 (6.2.2) compression of a 64-byte block into the state.
  void (*block)(uint32_t state[8], const uint8_t block[64]);
  // The repeated step of PBKDF2 (RFC 8018, 5.2, function F) on prepared states: count times
  // u = HMAC(u), each two compressions of a 96-byte message (a key block, then 32 bytes),
  // and t ^= u. u and t are digests as eight words, word i being bytes 4i..4i+3 big-endian.
  void (*hmacRounds)(const Sha256HmacStates &states, uint32_t u[8], uint32_t t[8], uint32_t count);
};

// The portable kernels, which run on any CPU.
extern const Sha256Kernels sha256PortableKernels;

// The kernels of the SHA extensions, or null when the CPU lacks SHA, SSSE3 or SSE4.1 (or is not
// x86-64). The CPU is asked once.
const Sha256Kernels *sha256HardwareKernels();

// true: use the portable kernels even where the CPU has the extensions (tests, benchmarks).
void forcePortableSha256(bool force);

// The kernels in force: the hardware ones unless they are missing or the portable ones are forced.
const Sha256Kernels &sha256Kernels();

// Builds the HMAC states of a key of at most 64 bytes with the given block function, whose
// spills its caller wipes (wipeStackBelow), as after the hmacRounds kernel.
void sha256HmacPrepare(const Sha256Kernels &kernels, const uint8_t *key, size_t keyLength,
                       Sha256HmacStates &states);
