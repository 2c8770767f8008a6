// Secure wipe of key material.
#include "otp/wipe.h"

#include <stdint.h>
#include <string.h>

void wipeBytes(void *buffer, size_t length) {
  // A length of 0 writes nothing (and buffer may then be null, which explicit_bzero
  // does not accept).
  if (length == 0) return;
  // Callers wipe storage that is about to go out of scope and is never read again. A plain
  // memset (or a loop of zero stores) into such storage is a dead store that the optimiser
  // may, and at -O2 often does, remove entirely, leaving the key material in memory.
  // glibc's explicit_bzero (glibc 2.25 and later) is guaranteed not to be optimised away:
  // it performs every store even when the buffer is dead afterwards.
  explicit_bzero(buffer, length);
}

// Never inlined: its frame must begin where the caller's callees began theirs.
__attribute__((noinline)) void wipeStackBelow() {
  uint8_t area[2048];
  explicit_bzero(area, sizeof area);
}
