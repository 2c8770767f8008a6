#pragma once
// Keeping the secrets of the process out of core files, crash reports and swap.
#include <cstddef>

// Memory that holds secrets: a static buffer or table of a program.
struct SecretRegion {
  const void *start;
  size_t length;
};

// At start, before anything secret is read. Turns core files off for the whole process
// (PR_SET_DUMPABLE 0, which also keeps other processes of the user from reading its memory,
// and RLIMIT_CORE 0), then takes keyState and each region, widened to whole pages, out of any
// dump that is still made (MADV_DONTDUMP) and locks them in memory (mlock2, each page as it is
// first touched) so that they are never written to swap; the locking only as far as
// RLIMIT_MEMLOCK allows. Regions within a megabyte of each other are guarded as one range,
// the pages between them included. 0 when everything but the locking took effect, -1
// otherwise; the program runs on either way.
int guardSecretMemory(const SecretRegion *regions, int count);
