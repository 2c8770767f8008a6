#pragma once
// One account and the table of the accounts loaded from the entry file.
#include <cstdint>

constexpr int maxEntries = 100;
// What New, the import of one account and kavrin-cli's add say when the table is full.
constexpr char listFullText[] = "The list holds 100 accounts, the most it can hold.";
static_assert(maxEntries == 100, "listFullText names the limit");
constexpr int maxNameLength = 47;

struct Entry {
  char name[maxNameLength + 1];  // text before the line's last ':', cut to 47 characters
  bool nameCut;                  // the line's name is longer: the file holds it whole
  uint8_t secret[64];
  int32_t secretLength;  // 1 to 64
  int32_t algorithm;     // HashAlgorithm
  int32_t digits;        // 6 to 8
  int32_t interval;      // seconds, 1 to 86400
  int32_t lineNumber;    // 1-based line of the entry at the last load
  uint32_t lineHash;     // lineHashOf that line at the last load
};

struct EntryTable {
  Entry entries[maxEntries];  // in file order
  int32_t count;
};
extern EntryTable entryTable;
