// The SHA-256 kernels of the x86 SHA extensions. Only reached through sha256HardwareKernels,
// after CPUID has shown SHA, SSSE3 and SSE4.1.
#include "otp/sha256_ni.h"

#include "otp/sha256_dispatch.h"

#if defined(__x86_64__)

namespace {

KAVRIN_SHA_TARGET void blockHardware(uint32_t state[8], const uint8_t block[64]) {
  shani::RoundConstants constants;
  shani::fillRoundConstants(constants);
  shani::State s = shani::loadState(state);
  shani::compress(s, shani::loadWords(block), shani::loadWords(block + 16),
                  shani::loadWords(block + 32), shani::loadWords(block + 48), constants);
  shani::storeState(s, state);
}

// The loop stays in registers: u goes from one hash to the next as message words (never as
// bytes), the padding words are constants, and t is XORed in the instructions' own word order.
// Each hash starts from the last one's rounds, its first words made by shani::headOf: the
// digest and the rest of its message words are made beside those rounds, not before them.
KAVRIN_SHA_TARGET void hmacRoundsHardware(const Sha256HmacStates &states, uint32_t u[8],
                                          uint32_t t[8], uint32_t count) {
  shani::RoundConstants constants;
  shani::fillRoundConstants(constants);
  const shani::State inner = shani::loadState(states.inner);
  const shani::State outer = shani::loadState(states.outer);
  const shani::Head afterInner = shani::headConstants(inner, constants);
  const shani::Head afterOuter = shani::headConstants(outer, constants);
  const __m128i pad8 = shani::padWords8();
  const __m128i pad12 = shani::padWords12();
  shani::State uState = shani::loadState(u);
  shani::State tState = shani::loadState(t);
  // u as the outer hash's rounds would have left it: the digest less the start state.
  shani::State uRounds = {_mm_sub_epi32(uState.abef, outer.abef),
                          _mm_sub_epi32(uState.cdgh, outer.cdgh)};
  for (uint32_t round = 0; round < count; ++round) {
    __m128i w0, w1;
    shani::messageOfState(uState, w0, w1);
    shani::State innerRounds = inner;
    const shani::Head innerHead = shani::headOf(uRounds, afterOuter);
    shani::rounds(innerRounds, innerHead.first, innerHead.second, w0, w1, pad8, pad12, constants);
    shani::State innerDigest = innerRounds;
    shani::addState(innerDigest, inner);
    shani::messageOfState(innerDigest, w0, w1);
    uRounds = outer;
    const shani::Head outerHead = shani::headOf(innerRounds, afterInner);
    shani::rounds(uRounds, outerHead.first, outerHead.second, w0, w1, pad8, pad12, constants);
    uState = uRounds;
    shani::addState(uState, outer);
    tState.abef = _mm_xor_si128(tState.abef, uState.abef);
    tState.cdgh = _mm_xor_si128(tState.cdgh, uState.cdgh);
  }
  shani::storeState(uState, u);
  shani::storeState(tState, t);
}

}  // namespace

// Declared where the choice is made (sha256_dispatch.cpp); extern gives the constant external
// linkage.
extern const Sha256Kernels sha256HardwareKernelTable = {blockHardware, hmacRoundsHardware};

#endif
