#pragma once
// The wait pointer over work that holds the one thread for a noticeable time (a key
// derivation): no message is served meanwhile, so nothing else tells the user to wait.
#include "pm/pm.h"

// Shows the wait pointer for as long as it lives, then the pointer that was there before.
struct WaitPointer {
  WaitPointer();
  ~WaitPointer();
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;

  HPOINTER previous;
};
