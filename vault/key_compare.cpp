// A key derived from a typed password is compared with the key in force; a comparison that
// stopped at the first different byte would tell, by its time, how much of a guess was right.
#include "vault/key_compare.h"

bool sameKey(const uint8_t a[32], const uint8_t b[32]) {
  // volatile: the compiler may not turn the accumulation into an early exit.
  volatile uint8_t difference = 0;
  for (int i = 0; i < 32; i++) difference = uint8_t(difference | (a[i] ^ b[i]));
  return difference == 0;
}
