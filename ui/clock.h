#pragma once
// The one place where the windows read the clock, so that tests can set the time.
#include <cstdint>

// Unix time in whole seconds (32 bits), or the time a test has fixed.
uint32_t currentUnixTime();

// Tests only: fix the clock at now until clearTestClock.
void setTestClock(uint32_t now);
void clearTestClock();
