#pragma once
// Comparing keys without telling, by the time taken, where they first differ.
#include <cstdint>

// True when the 32 bytes are equal. Every byte is looked at, whatever the earlier ones were.
bool sameKey(const uint8_t a[32], const uint8_t b[32]);
