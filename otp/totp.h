#pragma once
// The TOTP code of RFC 6238 at a given time: the HOTP value of the interval that holds it. Time
// is a parameter; only the callers read the clock.
#include <cstddef>
#include <cstdint>

struct TotpCode {
  uint32_t remaining;  // seconds until the next interval: interval down to 1, never 0
  char text[10];       // as codeTextAt writes it (otp/code.h)
};

// The code of the secret at now (seconds since 1970) for an interval of at least 1 second and
// digits from 1 to 9; algorithm may be STEAM (otp/code.h).
TotpCode totpAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint32_t interval, uint32_t now);

// The code of the step after the one that holds now, with remaining the seconds until it
// begins (those left in now's step). The counter keeps the clock's 32 bits: after the last
// step of 4294967295 it wraps to the first.
TotpCode totpNextAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                    uint32_t interval, uint32_t now);
