#pragma once
// What the main window does once a command is over. Commands never reach up into the main
// window: they say whether the file must be loaded again and which item to select then.
#include <cstdint>

struct CommandOutcome {
  bool reload;  // the file may have changed: load it again and refill the list
  int select;   // the item to select after the reload; past the end selects the last
  bool refill = false;  // the table changed without a load (emptied): show it as it is
};

constexpr CommandOutcome nothingChanged = {false, 0};
// The file's password was changed by another program and the user gave no password for it:
// the list shows nothing, and loading again would only ask once more.
constexpr CommandOutcome tableEmptied = {false, 0, true};
constexpr int selectLast = INT32_MAX;
