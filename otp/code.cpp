// Decimal codes and Steam's five characters.
#include "otp/code.h"

#include "otp/hotp.h"

void codeTextAt(int algorithm, const uint8_t *secret, size_t secretLength, int digits,
                uint64_t counter, char text[codeTextSize]) {
  if (algorithm == STEAM) {
    uint32_t value = hotpTruncated(SHA1, secret, secretLength, counter);
    const uint32_t letters = sizeof steamAlphabet - 1;
    // The least significant character comes first: 27 leaves remainders 1, 1, 0, 0, 0, giving
    // "33222".
    for (int i = 0; i < steamDigits; i++, value /= letters) text[i] = steamAlphabet[value % letters];
    text[steamDigits] = '\0';
    return;
  }
  uint32_t value = hotpValue(algorithm, secret, secretLength, digits, counter);
  // Clamped so that the digits and the NUL never exceed codeTextSize.
  const int n = digits < 1 ? 0 : digits > 9 ? 9 : digits;
  // Filling from the right keeps leading zeros: 42 with six digits becomes 000042.
  for (int i = n - 1; i >= 0; i--, value /= 10) text[i] = char('0' + value % 10);
  text[n] = '\0';
}

const char *codeAlgorithmName(int algorithm) {
  // STEAM is caught here because algorithmName would answer "SHA1" for it.
  return algorithm == STEAM ? "STEAM" : algorithmName(algorithm);
}
