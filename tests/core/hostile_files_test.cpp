// Hostile entry files at the door: random binary, 50 MB, a line of 10 MB, 100,000 lines, only
// 0x1A and CR bytes, names that are not UTF-8, a directory or a FIFO given as the path, a path
// of 300 characters. Each loads in bounded memory with a clear status, and each edit on it (append,
// modify, delete, password change) either works, keeping every other line as read, or says
// why and leaves the file as it was. The big files are made here at run time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/store_test_support.h"
#include "fuzz/fuzz_support.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "tools/file_meaning.h"
#include "vault/master_key.h"
#include "vault/salt_nonce.h"

using enum RewriteResult;

namespace {

const char plainSecret[] = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// Streams a file in pieces, so that making it costs the test no memory.
void writeInPieces(const std::string &path, const std::function<bool(std::string &)> &next) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  while (next(piece)) out << piece;
}

long peakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Hostile {
  const char *name;
  // Makes the file (or directory) under dir; returns the path to give as dataFilePath.
  std::function<std::string(const std::string &dir)> make;
  // The status the load must give, as a regular expression over statusText.
  const char *status;
  int entries;  // entries loaded, or -1 for any number
};

const Hostile hostiles[] = {
    {"random binary",
     [](const std::string &dir) {
       std::mt19937 random(99);
       int left = 16;  // 16 x 64 KiB
       writeInPieces(dir + "/random.bin", [&](std::string &piece) {
         piece.resize(65536);
         for (char &c : piece) c = char(random());
         return left-- > 0;
       });
       return dir + "/random.bin";
     },
     "([0-9]+ invalid line\\(s\\) skipped)?", -1},
    {"a 50 MB file",
     [](const std::string &dir) {
       int left = 50 * 16;  // pieces of 64 KiB
       int n = 0;
       writeInPieces(dir + "/big.txt", [&](std::string &piece) {
         piece.clear();
         while (piece.size() < 65536)
           piece += n++ % 5000 == 0 ? "big " + std::to_string(n) + ":" + plainSecret + "\r\n"
                                    : "# a comment that fills the file up to fifty megabytes\r\n";
         return left-- > 0;
       });
       return dir + "/big.txt";
     },
     "", -1},
    {"a line of 10 MB",
     [](const std::string &dir) {
       int piece = 0;
       writeInPieces(dir + "/longline.txt", [&](std::string &text) {
         if (piece == 0)
           text = std::string("before:") + plainSecret + "\r\nlong:" + plainSecret + ";";
         else if (piece <= 160)
           text.assign(65536, ' ');  // 160 x 64 KiB
         else if (piece == 161)
           text = std::string("\r\nafter:") + plainSecret + "\r\n";
         else
           return false;
         piece++;
         return true;
       });
       return dir + "/longline.txt";
     },
     "", 3},
    {"100,000 lines",
     [](const std::string &dir) {
       int n = 0;
       writeInPieces(dir + "/lines.txt", [&](std::string &piece) {
         piece.clear();
         for (int i = 0; i < 1000 && n < 100000; i++, n++)
           piece += n % 2 ? "line " + std::to_string(n) + ":" + plainSecret + "\n" : "# comment\n";
         return !piece.empty();
       });
       return dir + "/lines.txt";
     },
     "", 100},
    {"only 0x1A and CR bytes",
     [](const std::string &dir) {
       std::string bytes;
       for (int i = 0; i < 5000; i++) bytes += i % 3 ? '\r' : '\x1a';
       std::ofstream(dir + "/ctrlz.txt", std::ios::binary) << bytes;
       return dir + "/ctrlz.txt";
     },
     "", 0},
    {"names that are not UTF-8",
     [](const std::string &dir) {
       std::ofstream(dir + "/names.txt", std::ios::binary)
           << "\xc3\x28:" << plainSecret << "\r\n"
           << "\xff\xfe\xfd:" << plainSecret << ";SHA256\r\n"
           << "\xc0\xaf overlong:" << plainSecret << "\r\n"
           << "\xed\xa0\x80 surrogate:" << plainSecret << "\r\n"
           << "\xe2\x82 cut short:" << plainSecret << "\r\n";
       return dir + "/names.txt";
     },
     "", 5},
    {"a directory given as the path",
     [](const std::string &dir) {
       std::filesystem::create_directory(dir + "/folder.txt");
       return dir + "/folder.txt";
     },
     "Cannot open .*folder.txt", 0},
    {"a FIFO given as the path",
     [](const std::string &dir) {
       mkfifo((dir + "/fifo.txt").c_str(), 0600);
       return dir + "/fifo.txt";
     },
     "Cannot open .*fifo.txt", 0},
    {"a path of 300 characters",
     [](const std::string &dir) {
       const std::string path = storetest::pathOf300Characters(dir);
       std::ofstream(path, std::ios::binary) << "far away:" << plainSecret << "\r\n";
       return path;
     },
     "Cannot open /.*", 0},
};

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kavrin-hostile-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
    keyState = {};
    entryTable = {};
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  // As the program's start does: a path of more than 259 characters is refused.
  std::string use(const std::string &path) {
    setDataFilePath(path.c_str());
    return path;
  }

  std::string dir;
};

TEST_F(HostileFilesTest, LoadsInBoundedMemoryWithAClearStatus) {
  for (const Hostile &h : hostiles) {
    SCOPED_TRACE(h.name);
    std::string path = use(h.make(dir));
    long before = peakKilobytes();
    loadEntries();
    // The loader holds one line of 512 bytes: reading any of these files must not raise the
    // peak memory of the process by more than a few pages of library buffers.
    EXPECT_LT(peakKilobytes() - before, 4096) << "kilobytes more at the peak";
    EXPECT_TRUE(std::regex_match(std::string(statusText), std::regex(h.status))) << statusText;
    if (h.entries >= 0) {
      EXPECT_EQ(h.entries, entryTable.count);
    }
    EXPECT_EQ(0, readKdfHeader());
  }
  // The status of a path too long to use gives its first 70 characters.
  use(hostiles[std::size(hostiles) - 1].make(dir));
  loadEntries();
  EXPECT_EQ("Cannot open " + std::string(dataFilePath, 70), statusText);
}

TEST_F(HostileFilesTest, NamesAreLoadedByteForByte) {
  use(hostiles[5].make(dir));
  loadEntries();
  ASSERT_EQ(5, entryTable.count);
  EXPECT_STREQ("\xc3\x28", entryTable.entries[0].name);
  EXPECT_STREQ("\xff\xfe\xfd", entryTable.entries[1].name);
  EXPECT_STREQ("\xe2\x82 cut short", entryTable.entries[4].name);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An edit either works, and the file then holds every line as read with only the target
// changed, or it gives a result with a message and the file is as it was.
TEST_F(HostileFilesTest, EditsWorkOrSayWhyAndLoseNothing) {
  enum Kind { append, modify, remove, reseal };
  int worked = 0, refused = 0;
  for (const Hostile &h : hostiles) {
    std::string given = h.make(dir);
    std::string original = std::filesystem::is_regular_file(given) ? readFile(given) : "";
    // A path too long is refused, and its first 259 characters, which may name another file,
    // are never used to open or create one.
    std::string path = given.substr(0, dataFilePathSize - 1);
    for (Kind kind : {append, modify, remove, reseal}) {
      SCOPED_TRACE(std::string(h.name) + ", edit " + std::to_string(kind));
      use(given);
      keyState = {};
      loadEntries();
      if ((kind == modify || kind == remove) && entryTable.count == 0) continue;
      bool isFile = std::filesystem::is_regular_file(path);
      std::string before = isFile ? readFile(path) : "";
      Entry first = entryTable.entries[0];
      Entry table[maxEntries];
      int count = entryTable.count;
      std::copy(entryTable.entries, entryTable.entries + count, table);

      RewriteResult rc;
      std::string newLine = "edited:" + std::string(plainSecret);
      if (kind == reseal) {
        makeSaltOrNonce(saltLabel, keyState.kdfSalt, 16);
        keyState.kdfIterations = newPasswordIterations;
        filemeaning::keyForSalt(keyState.kdfSalt, keyState.masterKey);
        keyState.encryptionEnabled = 1;
        rc = rewriteAllSealed(nullptr);
      } else if (kind == append) {
        rc = rewriteLine(0, 0, 0, newLine.c_str());
      } else {
        rc = rewriteLine(first.lineNumber, first.lineHash, kind == remove, newLine.c_str());
      }
      EXPECT_FALSE(std::filesystem::exists(tempFilePath)) << "the temporary file stayed";
      if (rc != ok) {
        refused++;
        char message[400];
        rewriteResultText(rc, message, sizeof message);
        EXPECT_NE('\0', message[0]);
        EXPECT_EQ(isFile, std::filesystem::is_regular_file(path));
        if (isFile) {
          EXPECT_TRUE(readFile(path) == before) << "a refused edit changed the file";
        }
        continue;
      }
      worked++;
      ASSERT_TRUE(std::filesystem::is_regular_file(path));
      std::vector<std::string> lines = fuzz::modelLines(before);
      std::string after = readFile(path);
      // What an end-of-file byte hides is the user's all the same: it stays, byte for byte.
      const std::string hidden = fuzz::modelHiddenRest(before);
      ASSERT_GE(after.size(), hidden.size());
      EXPECT_TRUE(after.compare(after.size() - hidden.size(), hidden.size(), hidden) == 0)
          << "the bytes after an end-of-file byte changed";
      after.resize(after.size() - hidden.size());
      if (kind == reseal) {
        // Every entry opens with the new key to the secret it had; every other line is kept.
        loadEntries();
        ASSERT_EQ(count, entryTable.count);
        for (int i = 0; i < count; i++) {
          EXPECT_STREQ(table[i].name, entryTable.entries[i].name);
          EXPECT_EQ(0, memcmp(table[i].secret, entryTable.entries[i].secret,
                              size_t(table[i].secretLength)));
        }
        std::vector<std::string> written = fuzz::modelLines(after);
        ASSERT_EQ(lines.size() + 1, written.size());
        for (size_t i = 0, k = 0; i < lines.size(); i++) {
          if (k < size_t(count) && table[k].lineNumber == int32_t(i + 1)) {
            k++;
            continue;
          }
          if (lines[i] == written[i + 1]) continue;
          // Entries that a full table left unloaded have their plain secrets sealed too.
          size_t colon = lines[i].rfind(':');
          bool afterFullTable = count == maxEntries && int32_t(i + 1) > table[count - 1].lineNumber;
          EXPECT_TRUE(afterFullTable && colon != std::string::npos &&
                      written[i + 1].compare(0, colon + 2, lines[i].substr(0, colon + 1) + "$") ==
                          0)
              << "line " << i + 1 << " changed";
        }
      } else {
        if (kind == append)
          lines.push_back(newLine);
        else if (kind == remove)
          lines.erase(lines.begin() + (first.lineNumber - 1));
        else
          lines[size_t(first.lineNumber) - 1] = newLine;
        EXPECT_TRUE(after == fuzz::joinCrLf(lines))
            << "the file is not its lines as read with the one change";
      }
      // Put the hostile file back for the next edit.
      if (!isFile)
        std::filesystem::remove(path);
      else
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    }
    if (given != path) {
      EXPECT_TRUE(readFile(given) == original) << "the file named by the long path changed";
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)))
          << "a file was made at the cut path";
    }
  }
  printf("hostile files: %zu kinds, %d edits worked, %d refused with a message, none lost a line\n",
         std::size(hostiles), worked, refused);
}

}  // namespace
