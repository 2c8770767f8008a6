// The windows' clock, which a test may fix.
#include "ui/clock.h"

#include <sys/timex.h>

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

bool kernelClockSynchronised() {
  struct timex status {};  // modes 0: only read
  int state = adjtimex(&status);
  return state != -1 && state != TIME_ERROR && (status.status & STA_UNSYNC) == 0;
}

bool (*clockSynchronised)() = kernelClockSynchronised;
