// The windows' clock, which a test may fix.
#include "ui/clock.h"

#include <ctime>

static bool testClockSet;  // set only by tests
static uint32_t testNow;

uint32_t currentUnixTime() {
  if (testClockSet) return testNow;
  return static_cast<uint32_t>(time(nullptr));
}

void setTestClock(uint32_t now) {
  testNow = now;
  testClockSet = true;
}

void clearTestClock() { testClockSet = false; }
