// What the code over secrets leaves on the stack it ran on: nothing of the key material. Each
// function runs on a stack the test owns (owned_stack.h); the scan then looks there for the
// secret or password, their padded key blocks XOR 0x36 and 0x5c, the chaining values, digests
// and message schedules that HMAC derives from them, PBKDF2's U values, and the ChaCha20 key,
// keystream and working state, and the random bytes a nonce is made of. Each form is looked for as
// it lies in memory: bytes, words stored natively, and for SHA-256 the lane order of the SHA
// extensions.
//
// This test is built at -O2 with link-time optimisation and with the sources of otp/ and
// vault/ compiled in (tests/tools/CMakeLists.txt): every wipe must survive an optimiser that
// sees the whole call chain. Each test runs in a process of its own under ctest, so its first
// call of a library function is the first of the process, as in the program: a call bound
// lazily would save the registers of the moment, secrets included, on this stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/otp_test_support.h"
#include "core/owned_stack.h"
#include "otp/base32.h"
#include "otp/hash.h"
#include "otp/hotp.h"
#include "otp/sha256_dispatch.h"
#include "vault/master_key.h"
#include "vault/pbkdf2.h"
#include "vault/system_random.h"

using namespace otptest;
using ownedstack::Needle;

namespace {

// ---- The forms a value takes in memory -------------------------------------------------------

Bytes xorPad(const Bytes &key, uint8_t pad) {
  Bytes out = key;
  for (uint8_t &b : out) b ^= pad;
  return out;
}

template <class Word>
Bytes memoryOf(const Word *words, size_t count) {
  Bytes out(sizeof(Word) * count);
  memcpy(out.data(), words, out.size());
  return out;
}

// Big-endian bytes loaded as words (a digest, a message block): each whole word's bytes
// reversed. A trailing part word is left out.
Bytes asWords(const Bytes &bytes, size_t wordSize) {
  Bytes out;
  for (size_t at = 0; at + wordSize <= bytes.size(); at += wordSize)
    for (size_t i = wordSize; i-- > 0;) out.push_back(bytes[at + i]);
  return out;
}

size_t wordSizeOf(int algorithm) { return algorithm == SHA512 ? 8 : 4; }

uint32_t rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

uint64_t loadBigEndian(const uint8_t *p, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; i++) value = value << 8 | p[i];
  return value;
}

// The words that the message schedule derives from one block, as the block function leaves
// them: SHA-1 and SHA-512 keep words 16 to 79, SHA-256 a ring of 16 that ends holding words
// 48 to 63 (FIPS 180-4 6.1.2, 6.2.2, 6.4.2). The block's own words are left out: beside a
// secret they may hold the padding, which is no secret.
Bytes scheduleOf(int algorithm, const uint8_t *block) {
  if (algorithm == SHA512) {
    uint64_t w[80];
    for (int t = 0; t < 16; t++) w[t] = loadBigEndian(block + 8 * t, 8);
    for (int t = 16; t < 80; t++) {
      const uint64_t s0 = rotr64(w[t - 15], 1) ^ rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
      const uint64_t s1 = rotr64(w[t - 2], 19) ^ rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    return memoryOf(w + 16, 64);
  }
  uint32_t w[80];
  for (int t = 0; t < 16; t++) w[t] = uint32_t(loadBigEndian(block + 4 * t, 4));
  if (algorithm == SHA1) {
    for (int t = 16; t < 80; t++) w[t] = rotr32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 31);
    return memoryOf(w + 16, 64);
  }
  for (int t = 16; t < 64; t++) {
    const uint32_t s0 = rotr32(w[t - 15], 7) ^ rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = rotr32(w[t - 2], 17) ^ rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  return memoryOf(w + 48, 16);
}

// The key zero-filled to a block and XORed with the pad (RFC 2104).
Bytes keyBlock(int algorithm, const Bytes &key, uint8_t pad) {
  Bytes block(size_t(blockSize(algorithm)), 0);
  std::copy(key.begin(), key.end(), block.begin());
  return xorPad(block, pad);
}

// The state after the padded key block, compressed from the initial values: the chaining
// value that every HMAC hash of this key goes on from.
Bytes chainingValue(int algorithm, const Bytes &key, uint8_t pad) {
  const Bytes block = keyBlock(algorithm, key, pad);
  if (algorithm == SHA1) {
    uint32_t s[5] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u, 0xc3d2e1f0u};
    sha1Block(s, block.data());
    return memoryOf(s, 5);
  }
  if (algorithm == SHA256) {
    uint32_t s[8];
    for (int i = 0; i < 8; i++) s[i] = sha512InitialValues[2 * i];
    sha256Block(s, block.data());
    return memoryOf(s, 8);
  }
  uint64_t s[8];
  for (int i = 0; i < 8; i++)
    s[i] = uint64_t(sha512InitialValues[2 * i]) << 32 | sha512InitialValues[2 * i + 1];
  sha512Block(s, block.data());
  return memoryOf(s, 8);
}

// A SHA-256 state (eight native words) in the two registers of the SHA extensions: lanes
// F, E, B, A and H, G, D, C, lane 0 first.
std::vector<Bytes> shaExtensionLanes(const Bytes &state) {
  uint32_t s[8];
  memcpy(s, state.data(), sizeof s);
  const uint32_t abef[4] = {s[5], s[4], s[1], s[0]};
  const uint32_t cdgh[4] = {s[7], s[6], s[3], s[2]};
  return {memoryOf(abef, 4), memoryOf(cdgh, 4)};
}

// A digest (eight native words) less the chaining value its hash started from: what the rounds
// leave before their last addition, which the SHA-extension loop carries from hash to hash.
Bytes lessChainingValue(const Bytes &digest, const Bytes &chaining) {
  uint32_t d[8], c[8];
  memcpy(d, digest.data(), sizeof d);
  memcpy(c, chaining.data(), sizeof c);
  for (int i = 0; i < 8; i++) d[i] -= c[i];
  return memoryOf(d, 8);
}

// The last block of a hash of one block of key and a message of at most 55 (SHA-1, SHA-256)
// or 111 (SHA-512) bytes: the message, 0x80, zeros, the bit length.
Bytes secondBlock(int algorithm, const Bytes &message) {
  const size_t b = size_t(blockSize(algorithm));
  Bytes block(b, 0);
  std::copy(message.begin(), message.end(), block.begin());
  block[message.size()] = 0x80;
  const uint64_t bits = 8 * (b + message.size());
  for (int i = 0; i < 8; i++) block[b - 1 - size_t(i)] = uint8_t(bits >> (8 * i));
  return block;
}

// Everything one HMAC derives from its key, named after what it is.
void addHmacNeedles(std::vector<Needle> &needles, int algorithm, const Bytes &key,
                    const Bytes &message, const std::string &what) {
  const size_t word = wordSizeOf(algorithm);
  for (uint8_t pad : {uint8_t(0x36), uint8_t(0x5c)}) {
    const std::string p = pad == 0x36 ? " XOR 0x36" : " XOR 0x5c";
    const Bytes block = keyBlock(algorithm, key, pad);
    needles.push_back({what + p, xorPad(key, pad)});
    needles.push_back({what + p + ", as schedule words", asWords(xorPad(key, pad), word)});
    needles.push_back({what + p + ", its message schedule", scheduleOf(algorithm, block.data())});
    needles.push_back({"the chaining value of " + what + p, chainingValue(algorithm, key, pad)});
  }
  Bytes inner = keyBlock(algorithm, key, 0x36);
  inner.insert(inner.end(), message.begin(), message.end());
  const Bytes innerDigest = reference::hash(algorithm, inner);
  needles.push_back({"the inner digest of " + what, innerDigest});
  needles.push_back({"the inner digest of " + what + ", as words", asWords(innerDigest, word)});
  needles.push_back({"the schedule of the outer hash's last block of " + what,
                     scheduleOf(algorithm, secondBlock(algorithm, innerDigest).data())});
  const Bytes mac = reference::hmac(algorithm, key, message);
  needles.push_back({"the MAC of " + what, mac});
  needles.push_back({"the MAC of " + what + ", as words", asWords(mac, word)});
}

std::string failureText(const std::vector<ownedstack::Find> &finds) {
  return "left on the stack:" + ownedstack::describe(finds);
}

// ---- HOTP ------------------------------------------------------------------------------------

struct HotpRun {
  int algorithm;
  Bytes secret;
} hotpRun;  // outside the owned stack
volatile uint32_t hotpResult;

TEST(SecretTraces, HotpValueLeavesNothingOfTheSecret) {
  ByteSource source(4226);
  for (int algorithm : allAlgorithms) {
    SCOPED_TRACE(algorithmName(algorithm));
    hotpRun = {algorithm, source.bytes(size_t(digestSize(algorithm)))};
    const uint32_t counter = 0x0123abcd;
    const uint8_t counterBlock[8] = {0, 0, 0, 0, 0x01, 0x23, 0xab, 0xcd};
    const auto finds = ownedstack::leftBy(
        [] {
          hotpResult = hotpValue(hotpRun.algorithm, hotpRun.secret.data(), hotpRun.secret.size(), 6,
                                 counter);
        },
        [&] {
          std::vector<Needle> needles = {{"the secret", hotpRun.secret}};
          addHmacNeedles(needles, algorithm, hotpRun.secret, Bytes(counterBlock, counterBlock + 8),
                         "the secret");
          return needles;
        });
    EXPECT_TRUE(finds.empty()) << failureText(finds);
  }
}

// ---- PBKDF2 ----------------------------------------------------------------------------------

struct Pbkdf2Run {
  Bytes password;
  Bytes salt;
  uint32_t iterations;
  uint8_t key[32];
} pbkdf2Run;

// The values of PBKDF2's loop (RFC 8018, 5.2): U_1 to U_c, the inner digest of the last
// HMAC and the running XOR T, as words and in the SHA extensions' lanes, and the rounds'
// results that U and the inner digests are made of.
void addPbkdf2Needles(std::vector<Needle> &needles, const Pbkdf2Run &run) {
  Bytes message = run.salt;
  message.insert(message.end(), {0, 0, 0, 1});
  addHmacNeedles(needles, SHA256, run.password, message, "the password");
  for (uint8_t pad : {uint8_t(0x36), uint8_t(0x5c)}) {
    const char *name = pad == 0x36 ? "the chaining value of the password XOR 0x36, in lanes"
                                   : "the chaining value of the password XOR 0x5c, in lanes";
    for (const Bytes &lane : shaExtensionLanes(chainingValue(SHA256, run.password, pad)))
      needles.push_back({name, lane});
  }
  const Bytes innerStart = chainingValue(SHA256, run.password, 0x36);
  const Bytes outerStart = chainingValue(SHA256, run.password, 0x5c);
  Bytes u = reference::hmac(SHA256, run.password, message);
  Bytes t = u;
  for (uint32_t i = 1; i <= run.iterations; i++) {
    const std::string name = "U_" + std::to_string(i);
    needles.push_back({name, u});
    needles.push_back({name + ", as words", asWords(u, 4)});
    for (const Bytes &lane : shaExtensionLanes(asWords(u, 4)))
      needles.push_back({name + ", in lanes", lane});
    for (const Bytes &lane : shaExtensionLanes(lessChainingValue(asWords(u, 4), outerStart)))
      needles.push_back({name + ", its rounds' result in lanes", lane});
    if (i == run.iterations) break;
    Bytes inner = keyBlock(SHA256, run.password, 0x36);
    inner.insert(inner.end(), u.begin(), u.end());
    const Bytes innerDigest = asWords(reference::hash(SHA256, inner), 4);
    needles.push_back(
        {"the inner digest of U_" + std::to_string(i + 1) + ", as words", innerDigest});
    for (const Bytes &lane : shaExtensionLanes(innerDigest))
      needles.push_back({"the inner digest of U_" + std::to_string(i + 1) + ", in lanes", lane});
    for (const Bytes &lane : shaExtensionLanes(lessChainingValue(innerDigest, innerStart)))
      needles.push_back(
          {"the inner digest of U_" + std::to_string(i + 1) + ", its rounds' result in lanes",
           lane});
    u = reference::hmac(SHA256, run.password, u);
    for (size_t k = 0; k < 32; k++) t[k] ^= u[k];
  }
  needles.push_back({"the derived key", t});
  needles.push_back({"the derived key, as words", asWords(t, 4)});
  for (const Bytes &lane : shaExtensionLanes(asWords(t, 4)))
    needles.push_back({"the derived key, in lanes", lane});
}

TEST(SecretTraces, Pbkdf2LeavesNothingOfThePassword) {
  ByteSource source(8018);
  const struct {
    const char *what;
    uint32_t iterations;
    bool portable;
  } cases[] = {
      {"one iteration (HMAC alone)", 1, false},
      {"three iterations, as dispatched", 3, false},
      {"three iterations, portable kernels", 3, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    forcePortableSha256(c.portable);
    pbkdf2Run.password = source.bytes(32);
    pbkdf2Run.salt = source.bytes(16);
    pbkdf2Run.iterations = c.iterations;
    const auto finds = ownedstack::leftBy(
        [] {
          pbkdf2HmacSha256(pbkdf2Run.password.data(), pbkdf2Run.password.size(),
                           pbkdf2Run.salt.data(), pbkdf2Run.salt.size(), pbkdf2Run.iterations,
                           pbkdf2Run.key);
        },
        [] {
          std::vector<Needle> needles = {{"the password", pbkdf2Run.password}};
          addPbkdf2Needles(needles, pbkdf2Run);
          return needles;
        });
    forcePortableSha256(false);
    EXPECT_TRUE(finds.empty()) << failureText(finds);
  }
}

// ---- Sealing and opening ---------------------------------------------------------------------

Bytes sealedSecret;  // the plain secret; the key is keyState.masterKey
char sealedText[sealedTextSize];
uint8_t openedSecret[64];
volatile int openedLength;

// What the nonce's random source gives, known to the test: the nonce is public, the bytes it
// was hashed from are not.
Bytes nonceRandom;
bool knownRandom(uint8_t *out, size_t length) {
  if (length > nonceRandom.size()) return false;
  memcpy(out, nonceRandom.data(), length);
  return true;
}

// The key, the plain secret, the keystream block of the field's nonce (OpenSSL's ChaCha20 at
// counter 0) and the working state that gave it (keystream words minus state words).
std::vector<Needle> cipherNeedles() {
  uint8_t sealed[80];
  const int decoded = base32Decode(sealedText + 1, sealed, sizeof sealed);
  if (decoded < 13) return {{"(the sealed field does not decode)", {}}};
  uint8_t keystream[64] = {};
  reference::chacha20(keyState.masterKey, sealed, 0, keystream, keystream, 64);
  uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // RFC 8439, 2.3
  memcpy(state + 4, keyState.masterKey, 32);                              // little-endian host
  memcpy(state + 13, sealed, 12);
  uint32_t working[16];
  memcpy(working, keystream, 64);
  for (int i = 0; i < 16; i++) working[i] -= state[i];
  return {
      {"the master key", Bytes(keyState.masterKey, keyState.masterKey + 32)},
      {"the plain secret", sealedSecret},
      {"the keystream block", Bytes(keystream, keystream + 64)},
      {"the cipher's working state", memoryOf(working, 16)},
      {"the random bytes of the nonce", nonceRandom},
  };
}

class SealTraces : public ::testing::Test {
 protected:
  void SetUp() override {
    ByteSource source(8439);
    keyState = KeyState{};
    const Bytes key = source.bytes(32);
    memcpy(keyState.masterKey, key.data(), 32);
    keyState.encryptionEnabled = 1;
    sealedSecret = source.bytes(20);
    nonceRandom = source.bytes(32);
    randomSource = knownRandom;
  }
  void TearDown() override {
    keyState = KeyState{};
    randomSource = readSystemRandom;
  }
};

TEST_F(SealTraces, SealingLeavesNothingOfTheKeyOrTheSecret) {
  const auto finds = ownedstack::leftBy(
      [] { sealSecret(sealedSecret.data(), int(sealedSecret.size()), "name", sealedText); },
      cipherNeedles);
  ASSERT_EQ('$', sealedText[0]);
  EXPECT_TRUE(finds.empty()) << failureText(finds);
}

TEST_F(SealTraces, OpeningLeavesNothingOfTheKeyOrTheSecret) {
  // Sealed with OpenSSL, so that the opening is the first use of the key in the process, as
  // when the program loads its file.
  Bytes sealed = ByteSource(7539).bytes(12);  // the nonce, then the ciphertext
  const Bytes cipher = reference::chacha20(keyState.masterKey, sealed.data(), sealedSecret);
  ASSERT_EQ(sealedSecret.size(), cipher.size());
  sealed.insert(sealed.end(), cipher.begin(), cipher.end());
  sealedText[0] = '$';
  base32Encode(sealed.data(), int(sealed.size()), sealedText + 1);

  const auto finds = ownedstack::leftBy(
      [] { openedLength = openSealedSecret(sealedText, openedSecret); }, cipherNeedles);
  ASSERT_EQ(int(sealedSecret.size()), openedLength);
  EXPECT_EQ(sealedSecret, Bytes(openedSecret, openedSecret + sealedSecret.size()));
  EXPECT_TRUE(finds.empty()) << failureText(finds);
}

}  // namespace
