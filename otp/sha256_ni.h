#pragma once
// SHA-256 rounds with the x86 SHA extensions. Inline, so that a caller's loop keeps the state and
// the message words in registers from one compression to the next. Every function carries the
// target attribute itself: the program is built for any x86-64 CPU, and only code that runs
// after the CPUID check (sha256HardwareKernels) may reach these.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "otp/hash.h"

#define KAVRIN_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))
#define KAVRIN_SHA_INLINE KAVRIN_SHA_TARGET __attribute__((always_inline)) inline

namespace shani {

// The state as the instructions take it: words A, B, E, F and C, D, G, H, A and C in the top lane.
struct State {
  __m128i abef;
  __m128i cdgh;
};

// The 64 round constants, four to a vector, lane 0 first.
struct RoundConstants {
  alignas(16) uint32_t k[64];
};

inline void fillRoundConstants(RoundConstants &constants) {
  for (int t = 0; t < 64; ++t)
    constants.k[t] = sha512Constants[2 * t];  // SHA-256 uses the high words (FIPS 180-4 4.2.2)
}

KAVRIN_SHA_INLINE State loadState(const uint32_t s[8]) {
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
  return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xf0)};
}

KAVRIN_SHA_INLINE void storeState(const State &state, uint32_t s[8]) {
  const __m128i feba = _mm_shuffle_epi32(state.abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(state.cdgh, 0xb1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(s), _mm_blend_epi16(feba, dchg, 0xf0));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(s + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// The digest words A..H of a state as message words 0..7, lane 0 first: what HMAC's outer hash
// and PBKDF2's next inner hash take as their message, without a trip through memory.
KAVRIN_SHA_INLINE void messageOfState(const State &state, __m128i &w0, __m128i &w1) {
  // unpackhi gives B, D, A, C and unpacklo F, H, E, G (lane 0 first); 0x72 sorts both.
  w0 = _mm_shuffle_epi32(_mm_unpackhi_epi32(state.abef, state.cdgh), 0x72);
  w1 = _mm_shuffle_epi32(_mm_unpacklo_epi32(state.abef, state.cdgh), 0x72);
}

// Sixteen message words from 64 bytes, each read big-endian.
KAVRIN_SHA_INLINE __m128i loadWords(const uint8_t *p) {
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), swap);
}

// Four rounds with four message words already added to their constants.
KAVRIN_SHA_INLINE void fourRounds(State &s, __m128i wk) {
  s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
  s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, _mm_shuffle_epi32(wk, 0x0e));
}

// Four rounds of message words w and constants k.
KAVRIN_SHA_INLINE void fourRounds(State &s, __m128i w, const uint32_t *k) {
  fourRounds(s, _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i *>(k))));
}

// Finishes the schedule of the next four words: partial holds W[t-16] + sigma0(W[t-15]) from
// sha256msg1; current and previous are the four words before and the four before those.
KAVRIN_SHA_INLINE __m128i nextWords(__m128i partial, __m128i current, __m128i previous) {
  return _mm_sha256msg2_epu32(_mm_add_epi32(partial, _mm_alignr_epi8(current, previous, 4)),
                              current);
}

// The 64 rounds of FIPS 180-4 6.2.2 on the sixteen message words m0..m3, without the final
// addition of the start state. The first four rounds take their words already added to their
// constants, two in lanes 0 and 1 of first and two in those of second: words made straight
// from the last hash's rounds start the next hash a few instructions sooner than m0 would.
KAVRIN_SHA_INLINE void rounds(State &state, __m128i first, __m128i second, __m128i m0, __m128i m1,
                              __m128i m2, __m128i m3, const RoundConstants &c) {
  const uint32_t *k = c.k;
  state.cdgh = _mm_sha256rnds2_epu32(state.cdgh, state.abef, first);
  state.abef = _mm_sha256rnds2_epu32(state.abef, state.cdgh, second);
  // Words 16 and up: sha256msg1 starts a group four groups ahead, nextWords ends it one ahead.
  fourRounds(state, m1, k + 4);
  m0 = _mm_sha256msg1_epu32(m0, m1);
  fourRounds(state, m2, k + 8);
  m1 = _mm_sha256msg1_epu32(m1, m2);
  fourRounds(state, m3, k + 12);
  m0 = nextWords(m0, m3, m2);
  m2 = _mm_sha256msg1_epu32(m2, m3);
  fourRounds(state, m0, k + 16);
  m1 = nextWords(m1, m0, m3);
  m3 = _mm_sha256msg1_epu32(m3, m0);
  fourRounds(state, m1, k + 20);
  m2 = nextWords(m2, m1, m0);
  m0 = _mm_sha256msg1_epu32(m0, m1);
  fourRounds(state, m2, k + 24);
  m3 = nextWords(m3, m2, m1);
  m1 = _mm_sha256msg1_epu32(m1, m2);
  fourRounds(state, m3, k + 28);
  m0 = nextWords(m0, m3, m2);
  m2 = _mm_sha256msg1_epu32(m2, m3);
  fourRounds(state, m0, k + 32);
  m1 = nextWords(m1, m0, m3);
  m3 = _mm_sha256msg1_epu32(m3, m0);
  fourRounds(state, m1, k + 36);
  m2 = nextWords(m2, m1, m0);
  m0 = _mm_sha256msg1_epu32(m0, m1);
  fourRounds(state, m2, k + 40);
  m3 = nextWords(m3, m2, m1);
  m1 = _mm_sha256msg1_epu32(m1, m2);
  fourRounds(state, m3, k + 44);
  m0 = nextWords(m0, m3, m2);
  m2 = _mm_sha256msg1_epu32(m2, m3);
  fourRounds(state, m0, k + 48);
  m1 = nextWords(m1, m0, m3);
  m3 = _mm_sha256msg1_epu32(m3, m0);
  fourRounds(state, m1, k + 52);
  m2 = nextWords(m2, m1, m0);
  fourRounds(state, m2, k + 56);
  m3 = nextWords(m3, m2, m1);
  fourRounds(state, m3, k + 60);
}

KAVRIN_SHA_INLINE void addState(State &state, const State &other) {
  state.abef = _mm_add_epi32(state.abef, other.abef);
  state.cdgh = _mm_add_epi32(state.cdgh, other.cdgh);
}

// FIPS 180-4 6.2.2: one compression of the sixteen message words m0..m3 into the state.
KAVRIN_SHA_INLINE void compress(State &state, __m128i m0, __m128i m1, __m128i m2, __m128i m3,
                                const RoundConstants &c) {
  const State start = state;
  const __m128i wk = _mm_add_epi32(m0, _mm_load_si128(reinterpret_cast<const __m128i *>(c.k)));
  rounds(state, wk, _mm_shuffle_epi32(wk, 0x0e), m0, m1, m2, m3, c);
  addState(state, start);
}

// Words A, B (lanes 0 and 1 of first) and C, D (of second) of the digest that the rounds' result
// r gives with start, each plus its round constant: r's lanes moved, then (start + constant),
// which the caller adds once for all (headConstants). One shuffle and one addition from r to
// the next hash's first rounds, where the digest, then its message words, would take four.
struct Head {
  __m128i first;
  __m128i second;
};

KAVRIN_SHA_INLINE Head headConstants(const State &start, const RoundConstants &c) {
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(c.k));
  // abef holds F, E, B, A and cdgh H, G, D, C, lane 0 first: 0x0b puts lanes 3 and 2 in 0 and 1.
  return {_mm_add_epi32(_mm_shuffle_epi32(start.abef, 0x0b), k),
          _mm_add_epi32(_mm_shuffle_epi32(start.cdgh, 0x0b), _mm_shuffle_epi32(k, 0x0e))};
}

KAVRIN_SHA_INLINE Head headOf(const State &r, const Head &constants) {
  return {_mm_add_epi32(_mm_shuffle_epi32(r.abef, 0x0b), constants.first),
          _mm_add_epi32(_mm_shuffle_epi32(r.cdgh, 0x0b), constants.second)};
}

// The padding words 8..15 of a 96-byte message whose last block holds 32 message bytes:
// 0x80, zeros, the bit length 768 (FIPS 180-4 5.1.1).
KAVRIN_SHA_INLINE __m128i padWords8() { return _mm_set_epi32(0, 0, 0, int(0x80000000u)); }
KAVRIN_SHA_INLINE __m128i padWords12() { return _mm_set_epi32(96 * 8, 0, 0, 0); }

}  // namespace shani

#endif
