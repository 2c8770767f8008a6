// RFC 6238: the HOTP value of the counter floor(now / interval), counted from T0 = 0.
#include "otp/totp.h"

#include "otp/hotp.h"

TotpCode totpAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint32_t interval, uint32_t now) {
  TotpCode code{};
  code.remaining = interval - now % interval;
  uint32_t value = hotpValue(algorithm, secret, secretLength, digits, now / interval);
  const int n = digits < 1 ? 0 : digits > 9 ? 9 : digits;
  for (int i = n - 1; i >= 0; i--) {
    code.text[i] = char('0' + value % 10);
    value /= 10;
  }
  code.text[n] = '\0';
  return code;
}
