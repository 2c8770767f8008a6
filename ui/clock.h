#pragma once
// The one place where the windows read the clock, so that tests can set the time.
#include <cstdint>

// Unix time in whole seconds (32 bits), or the time a test has fixed.
uint32_t currentUnixTime();

// Tests only: fix the clock at now until clearTestClock.
void setTestClock(uint32_t now);
void clearTestClock();

// Whether the kernel keeps the system clock synchronised: false when adjtimex(2) reports
// TIME_ERROR or STA_UNSYNC. A wrong clock gives codes that services refuse.
bool kernelClockSynchronised();

// What the code window asks: kernelClockSynchronised, replaced by tests only.
extern bool (*clockSynchronised)();
