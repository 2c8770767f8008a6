#pragma once
// Secure wipe of key material.
#include <cstddef>

// Writes a zero byte into each of the length bytes of buffer, first to last. The stores
// survive optimisation even when the buffer is never read again.
void wipeBytes(void *buffer, size_t length);

// Overwrites the 2 KiB of stack below the caller's frame, where the functions it has called
// had theirs: the registers they spilled and the temporaries the compiler gave them, which
// no wipe by name reaches. Call it after the callees that saw key material have returned.
void wipeStackBelow();
