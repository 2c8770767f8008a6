#pragma once
// The JSON of the backups, parsed without exceptions, with its nesting and strings bounded, and
// with every byte the parser ever held wiped when freed: the decrypted text of a vault is all
// secrets, and the parser copies it into its tokens, strings, keys and containers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifndef JSON_NOEXCEPTION
#define JSON_NOEXCEPTION  // an error aborts rather than throws: every access is checked first
#endif
#include <nlohmann/json.hpp>

#include "otp/wipe.h"

// Memory that is wiped before it goes back.
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U> &) {}
  T *allocate(size_t n) {
    void *memory = std::malloc(n * sizeof(T));
    if (memory == nullptr) std::abort();  // as the standard allocator without exceptions
    return static_cast<T *>(memory);
  }
  void deallocate(T *memory, size_t n) {
    wipeBytes(memory, n * sizeof(T));
    std::free(memory);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U> &) const { return true; }
};

using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
using BackupJson = nlohmann::basic_json<std::map, std::vector, WipedString, bool, int64_t,
                                        uint64_t, double, WipingAllocator>;

constexpr int maxJsonDepth = 32;
constexpr size_t maxJsonString = size_t(1) << 20;  // one value or key

// Parses text; false (and *json discarded) when it is not one well-formed JSON value within
// the bounds. The text itself is not wiped here: its owner wipes it.
bool parseBackupJson(const char *text, size_t length, BackupJson *json);

// Field access that never aborts: nullptr, or false, when the key is missing or of another type.
const BackupJson *jsonMember(const BackupJson &object, const char *key);
const WipedString *jsonString(const BackupJson &object, const char *key);
bool jsonInteger(const BackupJson &object, const char *key, int64_t *value);
