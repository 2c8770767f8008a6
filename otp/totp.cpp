// RFC 6238: the HOTP value of the counter floor(now / interval), counted from T0 = 0.
#include "otp/totp.h"

#include "otp/hotp.h"

namespace {
TotpCode codeOfStep(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                    uint32_t counter, uint32_t remaining) {
  TotpCode code{};
  code.remaining = remaining;
  uint32_t value = hotpValue(algorithm, secret, secretLength, digits, counter);
  const int n = digits < 1 ? 0 : digits > 9 ? 9 : digits;
  for (int i = n - 1; i >= 0; i--) {
    code.text[i] = char('0' + value % 10);
    value /= 10;
  }
  code.text[n] = '\0';
  return code;
}
}  // namespace

TotpCode totpAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint32_t interval, uint32_t now) {
  return codeOfStep(algorithm, secret, secretLength, digits, now / interval,
                    interval - now % interval);
}

TotpCode totpNextAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                    uint32_t interval, uint32_t now) {
  return codeOfStep(algorithm, secret, secretLength, digits, now / interval + 1,
                    interval - now % interval);
}
