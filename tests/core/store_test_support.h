#pragma once
// Helpers shared by the tests of store/: each test works in a fresh temporary directory with
// dataFilePath inside it, and files are written and compared as bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "otp/base32.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "vault/master_key.h"

namespace storetest {

using namespace std::string_literals;

// A "#KDF" line whose 16-byte salt is saltFill repeated.
inline std::string headerLine(uint8_t saltFill, uint32_t iterations = 1000) {
  uint8_t salt[16];
  std::fill(salt, salt + sizeof salt, saltFill);
  char text[32];
  base32Encode(salt, sizeof salt, text);
  return "#KDF " + std::to_string(iterations) + " " + text + "\r\n";
}

// A path of 300 characters under dir, to a file named totp.txt and a tail of x, through
// directories made for it: the first 259 characters, all the program uses, end inside a
// directory name.
inline std::string pathOf300Characters(const std::string &dir) {
  std::string path = dir;
  while (path.size() < 300 - 12) {
    path += "/" + std::string(std::min<size_t>(60, 300 - 12 - path.size() - 1), 'd');
    std::filesystem::create_directory(path);
  }
  path += "/totp.txt";
  path += std::string(300 - path.size(), 'x');
  return path;
}

class StoreTest : public ::testing::Test {
 public:  // the helpers are used from case tables too
  void SetUp() override {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/kavrin-store-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
    useDataFile("totp.txt");
    entryTable = {};
    statusText[0] = '\0';
    keyState = {};
  }

  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  std::string path(const std::string &name) const { return dir + "/" + name; }

  void useDataFile(const std::string &name) {
    snprintf(dataFilePath, sizeof dataFilePath, "%s", path(name).c_str());
  }

  void write(const std::string &name, const std::string &bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string read(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool exists(const std::string &name) const {
    struct stat status;
    return lstat(path(name).c_str(), &status) == 0;
  }

  mode_t modeOf(const std::string &name) const {
    struct stat status {};
    stat(path(name).c_str(), &status);
    return status.st_mode & 07777;
  }

  // The entry file's content, then a load of it.
  void load(const std::string &bytes) {
    write("totp.txt", bytes);
    loadEntries();
  }

  // A known key in force, as after an unlock.
  void useKey(uint8_t fill) {
    for (auto &b : keyState.masterKey) b = fill;
    keyState.encryptionEnabled = 1;
  }

  std::string dir;
};

}  // namespace storetest
