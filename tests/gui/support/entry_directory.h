#pragma once
// A fresh directory for a test's entry file: dataFilePath names totp.txt in it, and the
// entry table, the status text and the key state start empty.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "vault/master_key.h"

namespace gui {

// The new directory's path, or "" when none could be made.
inline std::string freshEntryDirectory(const char *name) {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  snprintf(dataFilePath, sizeof dataFilePath, "%s/totp.txt", pattern.c_str());
  keyState = {};
  entryTable = {};
  statusText[0] = '\0';
  return pattern;
}

inline void removeEntryDirectory(const std::string &dir) {
  keyState = {};
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

}  // namespace gui
