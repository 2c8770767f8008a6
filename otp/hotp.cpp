// The HOTP value of RFC 4226 (dynamic truncation), for SHA-1, SHA-256 and SHA-512.
#include "otp/hotp.h"

#include "otp/hash.h"
#include "otp/hmac.h"
#include "otp/wipe.h"

uint32_t hotpTruncated(int algorithm, const uint8_t *secret, size_t secretLength,
                       uint64_t counter) {
  const int d = digestSize(algorithm);

  // Step 1: the counter as an unsigned 64-bit big-endian number.
  uint8_t counterBlock[8];
  for (int i = 7; i >= 0; i--, counter >>= 8) counterBlock[i] = uint8_t(counter);

  // Step 2: the MAC.
  uint8_t mac[64];
  hmac(algorithm, secret, secretLength, counterBlock, sizeof counterBlock, mac);

  // Steps 3 and 4: dynamic truncation to a 31-bit number.
  const int o = mac[d - 1] & 0x0f;
  const uint32_t v = (uint32_t(mac[o] & 0x7f) << 24) | (uint32_t(mac[o + 1]) << 16) |
                     (uint32_t(mac[o + 2]) << 8) | uint32_t(mac[o + 3]);
  wipeBytes(mac, sizeof mac);
  return v;
}

uint32_t hotpValue(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                   uint64_t counter) {
  const uint32_t v = hotpTruncated(algorithm, secret, secretLength, counter);

  // Steps 5 and 6: v mod 10^digits. Outside the interface (digits other than 1 to 9) the
  // result is still v mod 10^digits, computed exactly: digits below 1 give 0 (modulus 1);
  // digits of 10 or more give v itself, since v < 2^31 < 10^10 (10^digits in 32-bit
  // arithmetic would be wrong there, and zero, a division by zero, from digits = 32 on).
  if (digits < 1) return 0;
  if (digits > 9) return v;
  uint32_t m = 1;
  for (int i = 0; i < digits; ++i) m *= 10;
  return v % m;
}
