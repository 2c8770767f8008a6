#pragma once
// One account and the table of the accounts loaded from the entry file.
#include <cstdint>

#include "store/entry_rules.h"

constexpr int maxEntries = 100;
// What New, the import of one account and kavrin-cli's add say when the table is full.
constexpr char listFullText[] = "The list holds 100 accounts, the most it can hold.";
static_assert(maxEntries == 100, "listFullText names the limit");

struct Entry {
  char name[maxNameLength + 1];  // text before the line's last ':', cut to 47 characters
  bool nameCut;                  // the line's name is longer: the file holds it whole
  uint8_t secret[maxSecretLength];
  int32_t secretLength;  // 1 to maxSecretLength
  int32_t algorithm;     // HashAlgorithm, or STEAM (otp/code.h)
  int32_t digits;        // minDigits to maxDigits; steamDigits for STEAM
  int32_t interval;      // seconds, minInterval to maxInterval; unused when counterBased
  bool counterBased;     // an HOTP account: its codes come from counter, not the clock
  uint64_t counter;      // the counter of its next code, 0 to maxCounter
  int32_t lineNumber;    // 1-based line of the entry at the last load
  uint32_t lineHash;     // lineHashOf that line at the last load
};

struct EntryTable {
  Entry entries[maxEntries];  // in file order
  int32_t count;
};
extern EntryTable entryTable;
