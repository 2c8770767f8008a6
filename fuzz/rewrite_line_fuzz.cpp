// rewriteLine on arbitrary files and operations, checked against a model of the file as a list
// of lines: after ok every line but the target comes back byte for byte with CR LF, then what an
// end-of-file byte hid, unchanged; after any
// failure the file is untouched; the temporary file never stays behind.
//
// Input: three control bytes, the new line (up to the first NUL), then the file's bytes.
//   byte 0, bits 0-1: append, replace, delete, replace; bit 2: a stale line hash;
//           bit 3: no entry file; bit 4: a negative line number; bit 5: the entry file is a
//           symbolic link; bits 6-7: its permission bits
//   bytes 1-2: which line (modulo the line count plus two, so past the end too)
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "store/rewrite.h"
#include "store/load.h"
#include "store/text_line.h"

using enum RewriteResult;

namespace {
constexpr size_t rewriteLineLimit = 4095;
const mode_t modes[] = {0600, 0640, 0604, 0644};

RewriteResult modelResult(const std::vector<std::string> &lines, int32_t lineNumber,
                          uint32_t hash) {
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].size() > rewriteLineLimit) return lineTooLong;
    if (int32_t(i + 1) == lineNumber && fuzz::modelHash(lines[i]) != hash) return fileChanged;
  }
  if (lineNumber < 0 || lineNumber > int32_t(lines.size())) return fileChanged;
  return ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3 || size > 65536) return 0;
  int kind = data[0] & 3;
  bool staleHash = data[0] & 4, missing = data[0] & 8, negative = data[0] & 16,
       linked = data[0] & 32;
  mode_t mode = modes[data[0] >> 6];
  std::string rest(reinterpret_cast<const char *>(data + 3), size - 3);
  size_t nul = rest.find('\0');
  std::string newLine = rest.substr(0, nul);
  std::string bytes = nul == std::string::npos ? "" : rest.substr(nul + 1);

  const std::string &dir = fuzz::scratchDirectory();
  std::string entryPath = fuzz::useEntryFile("totp.txt");
  std::string realPath = linked ? dir + "/real.txt" : entryPath;
  std::string tempPath = linked ? dir + "/real.$$$" : dir + "/totp.$$$";
  unlink(entryPath.c_str());
  unlink((dir + "/real.txt").c_str());
  if (linked) FUZZ_CHECK(symlink("real.txt", entryPath.c_str()) == 0);
  if (!missing) {
    fuzz::writeFile(realPath, bytes);
    FUZZ_CHECK(chmod(realPath.c_str(), mode) == 0);
  }

  // Every save follows a load, which notes the file's "#KDF" header for the save to compare.
  loadEntries();
  std::vector<std::string> lines = missing ? std::vector<std::string>{} : fuzz::modelLines(bytes);
  int32_t lineNumber = 0;
  uint32_t hash = 0;
  if (kind != 0) {
    int32_t pick = int32_t((data[1] | data[2] << 8) % (lines.size() + 2));
    lineNumber = negative ? -1 - pick : pick;
    if (lineNumber >= 1 && size_t(lineNumber) <= lines.size())
      hash = fuzz::modelHash(lines[size_t(lineNumber) - 1]);
    if (staleHash) hash ^= 1u + data[1];
  }
  bool deleteLine = kind == 2;

  RewriteResult rc = rewriteLine(lineNumber, hash, deleteLine, newLine.c_str());
  RewriteResult expected = modelResult(lines, lineNumber, hash);
  FUZZ_CHECK(rc == expected);
  FUZZ_CHECK(!fuzz::exists(tempPath));
  if (linked) {
    struct stat status;
    FUZZ_CHECK(lstat(entryPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode));
  }

  std::string after;
  bool present = fuzz::readFile(realPath, &after);
  struct stat status {};
  stat(realPath.c_str(), &status);
  if (rc != ok) {
    FUZZ_CHECK(present == !missing);
    if (present) FUZZ_CHECK(after == bytes && (status.st_mode & 07777) == mode);
    return 0;
  }
  std::vector<std::string> wanted = lines;
  if (lineNumber == 0)
    wanted.push_back(newLine);
  else if (deleteLine)
    wanted.erase(wanted.begin() + (lineNumber - 1));
  else
    wanted[size_t(lineNumber) - 1] = newLine;
  FUZZ_CHECK(present);
  // The bytes from an end-of-file byte at a line's start on are carried over as they were.
  FUZZ_CHECK(after == fuzz::joinCrLf(wanted) + (missing ? "" : fuzz::modelHiddenRest(bytes)));
  FUZZ_CHECK((status.st_mode & 07777) == (missing ? 0600 : mode));
  return 0;
}
