#pragma once
// What the fuzz targets share: a check that stops the run, a scratch directory for the entry
// file, and a model of how the entry file reads as lines, written apart from the store's own
// reader so that the two can disagree.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store/data_file.h"

// libFuzzer reports the abort with the input that caused it; the replay build fails its test.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                      \
    }                                                                               \
  } while (0)

namespace fuzz {

// Removes the scratch directory and what the last input left in it when the run ends.
struct ScratchDirectory {
  std::string path;
  ~ScratchDirectory() {
    if (DIR *dir = opendir(path.c_str())) {
      while (dirent *e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
          unlink((path + "/" + e->d_name).c_str());
      closedir(dir);
    }
    rmdir(path.c_str());
  }
};

// One directory per process, on tmpfs where there is one: each input writes and rewrites a
// real file, and fsync there costs nothing.
inline const std::string &scratchDirectory() {
  static ScratchDirectory directory = [] {
    std::string pattern =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/kavrin-fuzz-XXXXXX" : "/tmp/kavrin-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    return ScratchDirectory{pattern};
  }();
  return directory.path;
}

inline void writeFile(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(fclose(f) == 0);
}

inline bool readFile(const std::string &path, std::string *bytes) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  fclose(f);
  return true;
}

inline bool exists(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Points dataFilePath at name inside the scratch directory, the way the command line does.
inline std::string useEntryFile(const char *name) {
  std::string path = scratchDirectory() + "/" + name;
  snprintf(dataFilePath, sizeof dataFilePath, "%s", path.c_str());
  return path;
}

// The entry file read as lines, straight from the format's rules: CR dropped wherever it
// stands (the byte after it is taken as it is), LF ends a line, 0x1A ends a line inside it and
// ends the file at a line's start, one CR left at a line's end (the second of a pair) removed.
inline std::vector<std::string> modelLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  auto next = [&](int *c) {
    if (i < bytes.size() && bytes[i] == '\r') i++;
    if (i >= bytes.size()) return false;
    *c = uint8_t(bytes[i++]);
    return true;
  };
  int c = 0;
  while (next(&c) && c != 0x1A) {
    std::string line;
    bool more = true;
    while (more && c != '\n' && c != 0x1A) {
      line += char(c);
      more = next(&c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What the lines above leave unread: the bytes from an end-of-file byte at a line's start to the
// end of the file (a CR dropped before that byte is no part of them); empty when reading ends
// at the end of the file.
inline std::string modelHiddenRest(const std::string &bytes) {
  size_t i = 0;
  bool lineStart = true;
  while (i < bytes.size()) {
    if (bytes[i] == '\r' && ++i >= bytes.size()) break;
    if (bytes[i] == 0x1A && lineStart) return bytes.substr(i);
    char c = bytes[i++];
    lineStart = c == '\n' || c == 0x1A;
  }
  return "";
}

// The line as a C text sees it: up to its first NUL.
inline std::string cText(const std::string &line) { return line.substr(0, strlen(line.c_str())); }

// djb2 of the text without trailing blanks, tabs, CR and LF: the store's line hash, rewritten.
inline uint32_t modelHash(const std::string &line) {
  std::string text = cText(line);
  size_t n = text.size();
  while (n > 0 && strchr(" \t\r\n", text[n - 1]) != nullptr) n--;
  uint32_t h = 5381;
  for (size_t k = 0; k < n; k++) h = h * 33 + uint8_t(text[k]);
  return h;
}

// Every line with CR LF: what a rewrite writes for lines it carries over.
inline std::string joinCrLf(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\r\n";
  return out;
}

// Splits the input into fields at a separator byte sequence, as the dictionaries suggest.
inline std::vector<std::string> splitInput(const uint8_t *data, size_t size, const char *sep,
                                           size_t maxParts) {
  std::vector<std::string> parts;
  std::string all(reinterpret_cast<const char *>(data), size);
  size_t start = 0;
  size_t sepLength = strlen(sep);
  while (parts.size() + 1 < maxParts) {
    size_t at = all.find(sep, start);
    if (at == std::string::npos) break;
    parts.push_back(all.substr(start, at - start));
    start = at + sepLength;
  }
  parts.push_back(all.substr(start));
  return parts;
}

}  // namespace fuzz
