#pragma once
// Secure wipe of key material.
#include <cstddef>

// Writes a zero byte into each of the length bytes of buffer, first to last. The stores
// survive optimisation even when the buffer is never read again.
void wipeBytes(void *buffer, size_t length);
