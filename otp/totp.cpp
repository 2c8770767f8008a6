// RFC 6238: the HOTP value of the counter floor(now / interval), counted from T0 = 0.
#include "otp/totp.h"

#include "otp/code.h"

namespace {
// Both public functions reduce the time to a counter and the seconds left, dividing by interval
// before they call this, so an interval of 0 must not reach them.
TotpCode codeOfStep(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                    uint32_t counter, uint32_t remaining) {
  TotpCode code{};
  code.remaining = remaining;
  codeTextAt(algorithm, secret, secretLength, digits, counter, code.text);
  return code;
}
}  // namespace

TotpCode totpAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint32_t interval, uint32_t now) {
  // With interval 30, now 59 gives counter 1 and 1 second left; now 60 gives counter 2 and 30.
  return codeOfStep(algorithm, secret, secretLength, digits, now / interval,
                    interval - now % interval);
}

TotpCode totpNextAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                    uint32_t interval, uint32_t now) {
  // Adding 1 after the division, rather than interval to now, keeps late times from overflowing 32
  // bits when interval exceeds 1.
  return codeOfStep(algorithm, secret, secretLength, digits, now / interval + 1,
                    interval - now % interval);
}
