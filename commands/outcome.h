#pragma once
// What the main window does once a command is over. Commands never reach up into the main
// window: they say whether the file must be loaded again and which item to select then.
#include <cstdint>

struct CommandOutcome {
  bool reload;  // the file may have changed: load it again and refill the list
  int select;   // the item to select after the reload; past the end selects the last
};

constexpr CommandOutcome nothingChanged = {false, 0};
constexpr int selectLast = INT32_MAX;
