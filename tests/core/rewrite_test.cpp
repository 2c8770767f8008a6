// The line-preserving rewrite: temporary file naming, result texts, rewriteLine and
// rewriteAllSealed on good and changed files, and the safe replacement of the entry file
// (permissions, symbolic links, planted temporary paths, unreadable files, failed renames,
// sealed lines outside the table).
#include "store/rewrite.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "otp/base32.h"
#include "store/text_line.h"
#include "store_test_support.h"

using enum RewriteResult;

namespace {

using storetest::StoreTest;
using namespace std::string_literals;

// The same text with each LF turned into CR LF, as every written line ends.
std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? "\r\n"s : std::string(1, c);
  return out;
}

std::vector<std::string> splitCrLf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(text.size(), start) << "the last line must end with CR LF";
  return lines;
}

TEST(MakeTempFilePath, ExtensionReplacedOrAppended) {
  const struct {
    const char *path;
    const char *temp;
  } cases[] = {
      {"totp.txt", "totp.$$$"},
      {"totp", "totp.$$$"},
      {"a.b.c", "a.b.$$$"},
      {"name.", "name.$$$"},
      {".hidden", ".$$$"},
      {"dir/.hidden", "dir/.$$$"},
      {"dir.d/totp", "dir.d/totp.$$$"},
      {"dir.d\\totp", "dir.d\\totp.$$$"},
      {"a\\b.d/c", "a\\b.d/c.$$$"},
      {"a/b.d\\c", "a/b.d\\c.$$$"},
      {"a/b.d\\c.e", "a/b.d\\c.$$$"},
      {"/x/y.z", "/x/y.$$$"},
      {"keys.$$$", "keys.$$$"},
  };
  for (const auto &c : cases) {
    snprintf(dataFilePath, sizeof dataFilePath, "%s", c.path);
    makeTempFilePath(dataFilePath);
    EXPECT_STREQ(c.temp, tempFilePath) << c.path;
  }
  std::string longest(259, 'p');
  snprintf(dataFilePath, sizeof dataFilePath, "%s", longest.c_str());
  makeTempFilePath(dataFilePath);
  EXPECT_EQ(longest + ".$$$", std::string(tempFilePath));
}

TEST(RewriteResultText, EveryResult) {
  snprintf(dataFilePath, sizeof dataFilePath, "%s", "data.txt");
  snprintf(tempFilePath, sizeof tempFilePath, "%s", "data.$$$");
  snprintf(backupFilePath, sizeof backupFilePath, "%s", "data.txt.before-password-change");
  const struct {
    RewriteResult result;
    const char *text;
  } cases[] = {
      {ok, ""},
      {writeFailed, "Could not write the file."},
      {replaceFailed, "Could not replace data.txt. Nothing was changed."},
      {fileChanged,
       "The file was changed by another program. Press F5 to reload it, then try again."},
      {lineTooLong, "The file contains a line that is too long to edit safely."},
      {readFailed, "Could not read data.txt."},
      {notRegularFile,
       "data.txt is not a regular file. KAVRIN reads and writes only regular files."},
      {tempFileInTheWay,
       "Another file is in the way at data.$$$. Find out where it comes from and "
       "remove it, then try again."},
      {sealedWithoutKey,
       "The file holds sealed secrets that no password given at start-up can open (its #KDF line "
       "is missing or not understood). A new password would make them unreadable for good, so "
       "nothing was changed."},
      {pathTooLong, "The path of the entry file is longer than 259 characters."},
      {noRandomSource,
       "No random bytes could be obtained from the system; nothing was sealed or written."},
      {severalHeaders,
       "The file holds more than one #KDF line, with different salts (two files joined?). A new "
       "password would make the secrets sealed under all but the first unreadable for good, so "
       "nothing was changed. Keep one #KDF line and the secrets sealed under it."},
      {sealedInHiddenRest,
       "The file holds sealed secrets after an end-of-file mark (Ctrl-Z) at the start of a line, "
       "which KAVRIN does not read. A new password would make them unreadable for good, so "
       "nothing was changed."},
      {untrustedLink,
       "data.txt is a link that another user made in a folder that all users may write to. "
       "KAVRIN does not follow it."},
      {fileBusy,
       "Another program is saving data.txt and does not finish. Nothing was changed; try again "
       "in a moment."},
      {backupFailed,
       "Could not keep the file as it was in data.txt.before-password-change. Nothing was "
       "changed."},
      {RewriteResult(-99), "Could not write the file."},
      {RewriteResult(7), "Could not write the file."},
  };
  for (const auto &c : cases) {
    char text[400];
    rewriteResultText(c.result, text, sizeof text);
    EXPECT_STREQ(c.text, text) << int(c.result);
  }
  // Paths are cut to 100 characters each.
  std::string data(200, 'd');
  std::string temp(200, 't');
  snprintf(dataFilePath, sizeof dataFilePath, "%s", data.c_str());
  snprintf(tempFilePath, sizeof tempFilePath, "%s", temp.c_str());
  char text[400];
  rewriteResultText(replaceFailed, text, sizeof text);
  EXPECT_EQ("Could not replace " + data.substr(0, 100) + ". Nothing was changed.",
            std::string(text));
  rewriteResultText(readFailed, text, sizeof text);
  EXPECT_EQ("Could not read " + data.substr(0, 100) + ".", std::string(text));
}

class RewriteTest : public StoreTest {
 protected:
  // Loads the file and returns the table entry at index.
  const Entry &loadAndGet(const std::string &bytes, int index) {
    load(bytes);
    EXPECT_GT(entryTable.count, index);
    return entryTable.entries[index];
  }

  RewriteResult replace(const Entry &entry, const char *newLine) {
    return rewriteLine(entry.lineNumber, entry.lineHash, false, newLine);
  }
};

// --- rewriteLine

TEST_F(RewriteTest, ReplaceCarriesEveryOtherLineAsRead) {
  const std::string file =
      "# head  \t\n"  // trailing blanks kept
      "old:JBSWY3DP\r\n"
      "stray\rCR\n"  // a lone CR dropped
      "pair\r\r\n"   // the second CR of a pair removed
      "z\x1A"
      "split\n"           // 0x1A inside a line splits it
      "nul\0inside\n"s    // a NUL is carried over whole
      "#KDF 1 carried\n"  // rewriteLine keeps header lines
      "last";             // no line end
  const Entry &entry = loadAndGet(file, 0);
  EXPECT_EQ(ok, replace(entry, "new:KRUGS4ZA;SHA256,8,60"));
  EXPECT_EQ(
      "# head  \t\r\nnew:KRUGS4ZA;SHA256,8,60\r\nstrayCR\r\npair\r\nz\r\nsplit\r\n"
      "nul\0inside\r\n#KDF 1 carried\r\nlast\r\n"s,
      read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

// The lines after an end-of-file byte are hidden from the program, not given up by the user:
// every rewrite carries them, and the byte itself, over unchanged. A new line goes before them,
// where it can be read back.
TEST_F(RewriteTest, EndOfFileByteAtLineStartKeepsTheRestUnchanged) {
  const std::string hidden =
      "\x1A"
      "hidden\nmore\r\nbytes\x1A\r\r\nno end"s;
  const Entry &entry = loadAndGet("a:JBSWY3DP\n" + hidden, 0);
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "b:JBSWY3DP"));
  EXPECT_EQ("a:JBSWY3DP\r\nb:JBSWY3DP\r\n" + hidden, read("totp.txt"));
  EXPECT_EQ(ok, rewriteLine(entry.lineNumber, entry.lineHash, 1, ""));
  EXPECT_EQ("b:JBSWY3DP\r\n" + hidden, read("totp.txt"));
  loadEntries();
  useKey(0x44);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::string sealed = read("totp.txt");
  ASSERT_GE(sealed.size(), hidden.size());
  EXPECT_EQ(hidden, sealed.substr(sealed.size() - hidden.size()));
  EXPECT_EQ(2u, splitCrLf(sealed.substr(0, sealed.size() - hidden.size())).size());
  // A marker as the file's first byte: the appended line comes before it.
  write("totp.txt", hidden);
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "c:JBSWY3DP"));
  EXPECT_EQ("c:JBSWY3DP\r\n" + hidden, read("totp.txt"));
}

TEST_F(RewriteTest, AppendAfterALastLineWithoutLineEnd) {
  write("totp.txt", "# c\na:JBSWY3DP");
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "b:JBSWY3DP"));
  EXPECT_EQ("# c\r\na:JBSWY3DP\r\nb:JBSWY3DP\r\n", read("totp.txt"));
}

// Several lines in one rewrite, in their order, before the hidden rest like a single one;
// a file that is not there is created with them.
TEST_F(RewriteTest, AppendLinesGoInOrderBeforeTheHiddenRest) {
  const char *const lines[] = {"b:JBSWY3DP", "", "c:KRUGS4ZA;SHA256,8,60"};
  const std::string hidden =
      "\x1A"
      "hidden\n";
  write("totp.txt", "# c\na:JBSWY3DP\n" + hidden);
  EXPECT_EQ(ok, appendLines(lines, 3));
  EXPECT_EQ("# c\r\na:JBSWY3DP\r\nb:JBSWY3DP\r\n\r\nc:KRUGS4ZA;SHA256,8,60\r\n" + hidden,
            read("totp.txt"));
  unlink(path("totp.txt").c_str());
  EXPECT_EQ(ok, appendLines(lines, 1));
  EXPECT_EQ("b:JBSWY3DP\r\n", read("totp.txt"));
  EXPECT_EQ(0600u, modeOf("totp.txt"));
}

TEST_F(RewriteTest, DeleteTheOnlyEntryKeepsTheComments) {
  const Entry &entry = loadAndGet("# one\nx:JBSWY3DP\n# two", 0);
  EXPECT_EQ(ok, rewriteLine(entry.lineNumber, entry.lineHash, 1, ""));
  EXPECT_EQ("# one\r\n# two\r\n", read("totp.txt"));
}

TEST_F(RewriteTest, CommentEditedElsewhereIsCarriedOver) {
  const Entry &entry = loadAndGet("# c\na:JBSWY3DP\n# d\n", 0);
  write("totp.txt", "# edited\na:JBSWY3DP  \n# d\n# added\n");  // trailing blanks: same hash
  EXPECT_EQ(ok, replace(entry, "a:KRUGS4ZA"));
  EXPECT_EQ("# edited\r\na:KRUGS4ZA\r\n# d\r\n# added\r\n", read("totp.txt"));
}

TEST_F(RewriteTest, NewEntryCreatesAMissingFileForTheOwnerOnly) {
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "a:JBSWY3DP"));
  EXPECT_EQ("a:JBSWY3DP\r\n", read("totp.txt"));
  EXPECT_EQ(0600u, modeOf("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

TEST_F(RewriteTest, LinesUpTo4095CharactersAreCarriedOver) {
  const std::string comment = "#" + std::string(4094, 'c');
  const Entry &entry = loadAndGet(comment + "\na:JBSWY3DP\n" + comment + "\r\r\n", 0);
  EXPECT_EQ(ok, replace(entry, "b:JBSWY3DP"));
  EXPECT_EQ(comment + "\r\nb:JBSWY3DP\r\n" + comment + "\r\n", read("totp.txt"));
}

TEST_F(RewriteTest, EntryLineLongerThan511CharactersCannotBeChanged) {
  // Loaded by its first 511 characters, its hash is not the whole line's.
  const std::string longLine = "n:JBSWY3DP;" + std::string(600, ',');
  const Entry &entry = loadAndGet(longLine + "\n", 0);
  EXPECT_EQ(fileChanged, replace(entry, "n:KRUGS4ZA"));
  EXPECT_EQ(fileChanged, rewriteLine(entry.lineNumber, entry.lineHash, 1, ""));
  EXPECT_EQ(longLine + "\n", read("totp.txt"));
}

TEST_F(RewriteTest, NulInsideAnEntryLine) {
  // The loader saw the text up to the NUL; the bytes after it are carried over in a re-seal.
  useKey(0x11);
  keyState.kdfIterations = 3;
  const Entry &entry = loadAndGet("a:JBSWY3DP\0tail;x\n"s, 0);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::vector<std::string> lines = splitCrLf(read("totp.txt"));
  ASSERT_EQ(2u, lines.size());
  const std::string &line = lines[1];
  ASSERT_EQ("a:$", line.substr(0, 3));
  size_t nul = line.find('\0');
  ASSERT_NE(std::string::npos, nul);
  EXPECT_EQ("\0tail;x"s, line.substr(nul));
  uint8_t secret[64];
  EXPECT_EQ(entry.secretLength, openSealedSecret(line.substr(2, nul - 2).c_str(), secret));
  EXPECT_EQ(0, memcmp(secret, entry.secret, size_t(entry.secretLength)));
}

// --- rewriteAllSealed

// 16 bytes 00..0f and their base32 text.
const char salt16[] = "AAAQEAYEAUDAOCAJBIFQYDIOB4";

class SealAllTest : public RewriteTest {
 protected:
  void SetUp() override {
    RewriteTest::SetUp();
    keyState.kdfIterations = 100000;
    for (int i = 0; i < 16; i++) keyState.kdfSalt[i] = uint8_t(i);
  }

  // The secret field of a written line after the name part of namePart.size() bytes, up to
  // the options part, opened with the key in force.
  std::string openField(const std::string &line, size_t nameLength, size_t optionsLength) {
    std::string field = line.substr(nameLength + 1, line.size() - nameLength - 1 - optionsLength);
    EXPECT_EQ('$', field[0]) << line;
    uint8_t secret[64];
    int n = openSealedSecret(field.c_str(), secret);
    return n > 0 ? std::string(reinterpret_cast<char *>(secret), size_t(n)) : "";
  }
};

TEST_F(SealAllTest, NewHeaderFirstOldHeadersDroppedSecretsSealed) {
  load(
      "# c\n"
      "#KDF 5 AAAAAAAAAAAAAAAAAAAAAAAAAA\n"
      " a :JBSWY3DP;sha256, ,60 ,\n"  // name part and options part kept byte for byte
      "#KDF\tnot a header line\n"
      "bad line\n"
      "#KDF 5 AAAAAAAAAAAAAAAAAAAAAAAAAA\n"
      "b:c:KRUGS4ZA  \n");  // trailing blanks belong to the secret field
  ASSERT_EQ(2, entryTable.count);
  useKey(0x33);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::vector<std::string> lines = splitCrLf(read("totp.txt"));
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("#KDF 100000 "s + salt16, lines[0]);
  EXPECT_EQ("# c", lines[1]);
  EXPECT_EQ(" a :$", lines[2].substr(0, 5));
  EXPECT_EQ(";sha256, ,60 ,", lines[2].substr(lines[2].size() - 14));
  EXPECT_EQ("Hello", openField(lines[2], 3, 14));
  EXPECT_EQ("#KDF\tnot a header line", lines[3]);
  EXPECT_EQ("bad line", lines[4]);
  EXPECT_EQ("b:c:$", lines[5].substr(0, 5));
  EXPECT_EQ("This ", openField(lines[5], 3, 0));
  EXPECT_FALSE(exists("totp.$$$"));

  // Loaded again under the new key, the table is the same.
  EntryTable before = entryTable;
  loadEntries();
  ASSERT_EQ(2, entryTable.count);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(before.entries[i].secretLength, entryTable.entries[i].secretLength);
    EXPECT_EQ(0, memcmp(before.entries[i].secret, entryTable.entries[i].secret,
                        size_t(before.entries[i].secretLength)));
    EXPECT_STREQ(before.entries[i].name, entryTable.entries[i].name);
  }
}

TEST_F(SealAllTest, EmptyTableAndNoFileGivesTheHeaderAlone) {
  useKey(0x33);
  EXPECT_EQ(ok, rewriteAllSealed());
  EXPECT_EQ("#KDF 100000 "s + salt16 + "\r\n", read("totp.txt"));
  EXPECT_EQ(0600u, modeOf("totp.txt"));
}

TEST_F(SealAllTest, CommentsOnlyGetTheHeaderOnTop) {
  load("# a\n\n# b");
  useKey(0x33);
  EXPECT_EQ(ok, rewriteAllSealed());
  EXPECT_EQ("#KDF 100000 "s + salt16 + "\r\n# a\r\n\r\n# b\r\n", read("totp.txt"));
}

// --- every failure leaves the entry file as it was

struct FailureCase {
  const char *what;
  std::function<void(RewriteTest &)> change;  // what happens to the file after the load
  RewriteResult lineResult;                   // of replacing the entry line
  RewriteResult sealResult;                   // of rewriteAllSealed
};

const std::string loaded = "# c\na:JBSWY3DP\n";
const std::string longComment = "#" + std::string(4095, 'c');

const FailureCase failureCases[] = {
    {"line inserted above the entry",
     [](RewriteTest &t) { t.write("totp.txt", "# new\n" + loaded); }, fileChanged, fileChanged},
    {"entry line edited", [](RewriteTest &t) { t.write("totp.txt", "# c\na:JBSWY3DQ\n"); },
     fileChanged, fileChanged},
    {"file shortened below the entry line", [](RewriteTest &t) { t.write("totp.txt", "# c\n"); },
     fileChanged, fileChanged},
    {"4096 characters after the entry",
     [](RewriteTest &t) { t.write("totp.txt", loaded + longComment + "\n"); }, lineTooLong,
     lineTooLong},
    {"4096 characters before the entry",
     [](RewriteTest &t) { t.write("totp.txt", longComment + "\n" + loaded); }, lineTooLong,
     lineTooLong},
    {"4096 characters on the last line without line end",
     [](RewriteTest &t) { t.write("totp.txt", loaded + longComment); }, lineTooLong, lineTooLong},
};

TEST_F(RewriteTest, FailuresLeaveTheFileUnchanged) {
  for (const auto &c : failureCases) {
    for (int sealAll = 0; sealAll < 2; sealAll++) {
      keyState = {};
      const Entry entry = loadAndGet(loaded, 0);
      c.change(*this);
      const std::string before = read("totp.txt");
      useKey(0x44);
      RewriteResult result = sealAll ? rewriteAllSealed() : replace(entry, "a:KRUGS4ZA");
      EXPECT_EQ(sealAll ? c.sealResult : c.lineResult, result) << c.what << " seal " << sealAll;
      EXPECT_EQ(before, read("totp.txt")) << c.what << " seal " << sealAll;
      EXPECT_FALSE(exists("totp.$$$")) << c.what << " seal " << sealAll;
    }
  }
}

TEST_F(RewriteTest, RemovedFileIsNotCreatedAgain) {
  const Entry entry = loadAndGet(loaded, 0);
  unlink(path("totp.txt").c_str());
  EXPECT_EQ(fileChanged, replace(entry, "a:KRUGS4ZA"));
  EXPECT_EQ(fileChanged, rewriteLine(entry.lineNumber, entry.lineHash, 1, ""));
  useKey(0x44);
  EXPECT_EQ(fileChanged, rewriteAllSealed());
  EXPECT_FALSE(exists("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

TEST_F(RewriteTest, LineBeyondTheEndIsChanged) {
  write("totp.txt", "# c\na:JBSWY3DP\n");
  EXPECT_EQ(fileChanged, rewriteLine(3, lineHashOf(""), 0, "x:JBSWY3DP"));
  EXPECT_EQ(fileChanged, rewriteLine(-1, 0, 0, "x:JBSWY3DP"));
  EXPECT_EQ("# c\na:JBSWY3DP\n", read("totp.txt"));
}

// --- replacing the entry file

TEST_F(RewriteTest, PermissionBitsAreKept) {
  for (mode_t mode : {0640, 0604, 0600, 0444}) {
    chmod(path("totp.txt").c_str(), 0600);
    load(loaded);
    chmod(path("totp.txt").c_str(), mode);
    EXPECT_EQ(ok, rewriteLine(0, 0, 0, "b:JBSWY3DP"));
    EXPECT_EQ(mode, modeOf("totp.txt"));
    chmod(path("totp.txt").c_str(), mode);
    useKey(0x44);
    EXPECT_EQ(ok, rewriteAllSealed());
    EXPECT_EQ(mode, modeOf("totp.txt"));
  }
}

TEST_F(RewriteTest, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  std::filesystem::create_directory(path("real"));
  write("real/keys.txt", loaded);
  chmod(path("real/keys.txt").c_str(), 0640);
  ASSERT_EQ(0, symlink("real/keys.txt", path("hop.txt").c_str()));           // relative to the link's directory
  ASSERT_EQ(0, symlink(path("hop.txt").c_str(), path("totp.txt").c_str()));  // absolute
  const Entry entry = loadAndGet(read("real/keys.txt"), 0);
  // load() wrote through the link; the file behind it holds the loaded text.
  EXPECT_EQ(ok, replace(entry, "a:KRUGS4ZA"));
  EXPECT_EQ("# c\r\na:KRUGS4ZA\r\n", read("real/keys.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("totp.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("hop.txt")));
  EXPECT_EQ(path("hop.txt"), std::filesystem::read_symlink(path("totp.txt")).string());
  EXPECT_EQ(0640u, modeOf("real/keys.txt"));
  EXPECT_EQ(path("totp.txt"), std::string(dataFilePath));  // the user's path is kept
  loadEntries();
  useKey(0x44);
  EXPECT_EQ(ok, rewriteAllSealed());
  EXPECT_EQ("#KDF", read("real/keys.txt").substr(0, 4));
  EXPECT_TRUE(std::filesystem::is_symlink(path("totp.txt")));
  EXPECT_FALSE(exists("real/keys.$$$"));
  EXPECT_FALSE(exists("totp.$$$"));
}

TEST_F(RewriteTest, DanglingLinkGetsItsTargetCreated) {
  std::filesystem::create_directory(path("real"));
  ASSERT_EQ(0, symlink("real/new.txt", path("totp.txt").c_str()));
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "a:JBSWY3DP"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("totp.txt")));
  EXPECT_EQ("a:JBSWY3DP\r\n", read("real/new.txt"));
  EXPECT_EQ(0600u, modeOf("real/new.txt"));
}

// Where the entry path's links lead, or why they lead nowhere, and what a rewrite answers then.
TEST_F(RewriteTest, LinkChainsAndTheirResults) {
  std::filesystem::create_directory(path("real"));
  write("real/keys.txt", "a:JBSWY3DP\r\n");
  ASSERT_EQ(0, symlink("real/keys.txt", path("hop.txt").c_str()));
  ASSERT_EQ(0, symlink("loop.txt", path("loop.txt").c_str()));
  // A target that fits in a link but not, joined to the link's folder, in 259 characters.
  ASSERT_EQ(0, symlink(std::string(250, 'x').c_str(), path("far.txt").c_str()));
  const struct {
    const char *file;
    LinkResult link;
    const char *target;
    RewriteResult rewrite;
  } cases[] = {
      {"real/keys.txt", LinkResult::ok, "real/keys.txt", ok},
      {"hop.txt", LinkResult::ok, "real/keys.txt", ok},
      {"loop.txt", LinkResult::loop, nullptr, readFailed},
      {"far.txt", LinkResult::tooLong, nullptr, writeFailed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    useDataFile(c.file);
    char target[dataFilePathSize];
    EXPECT_EQ(c.link, resolveLinks(dataFilePath, target));
    if (c.target != nullptr) {
      EXPECT_EQ(path(c.target), target);
    }
    EXPECT_EQ(c.link, resolveTargetFilePath());
    EXPECT_EQ(c.rewrite, rewriteLine(0, 0, false, "b:JBSWY3DP"));
  }
  EXPECT_EQ("a:JBSWY3DP\r\nb:JBSWY3DP\r\nb:JBSWY3DP\r\n", read("real/keys.txt"));
}

TEST_F(RewriteTest, EntryFileNamedLikeItsTemporaryFile) {
  useDataFile("keys.$$$");
  write("keys.$$$", "# c\n");
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "a:JBSWY3DP"));
  EXPECT_EQ("# c\r\na:JBSWY3DP\r\n", read("keys.$$$"));
  EXPECT_FALSE(exists("keys.$$$.$$$"));
}

// What is planted at a path before the rewrite, and how to check it is still there.
struct PlantCase {
  const char *what;
  std::function<void(RewriteTest &)> plant;
  RewriteResult result;
  const char *untouched;  // a path that must still be what was planted
};

const PlantCase plantCases[] = {
    {"link at the temporary path",
     [](RewriteTest &t) {
       t.write("victim", "victim bytes");
       ASSERT_EQ(0, symlink(t.path("victim").c_str(), t.path("totp.$$$").c_str()));
     },
     tempFileInTheWay, "totp.$$$"},
    {"directory at the temporary path",
     [](RewriteTest &t) { std::filesystem::create_directory(t.path("totp.$$$")); },
     tempFileInTheWay, "totp.$$$"},
    {"hard link to another file at the temporary path",
     [](RewriteTest &t) {
       t.write("victim", "victim bytes");
       chmod(t.path("victim").c_str(), 0644);
       ASSERT_EQ(0, link(t.path("victim").c_str(), t.path("totp.$$$").c_str()));
     },
     tempFileInTheWay, "victim"},
    {"FIFO at the temporary path", [](RewriteTest &t) { mkfifo(t.path("totp.$$$").c_str(), 0666); },
     tempFileInTheWay, "totp.$$$"},
    {"temporary path in a missing directory",
     [](RewriteTest &t) {
       std::filesystem::create_directory(t.path("gone"));
       ASSERT_EQ(0, symlink("gone/totp.txt", t.path("link.txt").c_str()));
       t.write("gone/totp.txt", loaded);
       t.useDataFile("link.txt");
       std::filesystem::remove_all(t.path("gone"));
     },
     writeFailed, "link.txt"},
    {"links in a loop",
     [](RewriteTest &t) {
       ASSERT_EQ(0, symlink("loop2", t.path("loop1").c_str()));
       ASSERT_EQ(0, symlink("loop1", t.path("loop2").c_str()));
       t.useDataFile("loop1");
     },
     readFailed, "loop1"},
};

TEST_F(RewriteTest, PlantedPathsAreNeitherFollowedNorRemoved) {
  for (const auto &c : plantCases) {
    for (int sealAll = 0; sealAll < 2; sealAll++) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
      useDataFile("totp.txt");
      const Entry entry = loadAndGet(loaded, 0);
      c.plant(*this);
      std::string before = read("totp.txt");
      std::string victim = read("victim");
      auto planted = std::filesystem::symlink_status(path(c.untouched)).type();
      useKey(0x44);
      RewriteResult result = sealAll ? rewriteAllSealed() : replace(entry, "a:KRUGS4ZA");
      EXPECT_EQ(c.result, result) << c.what << " seal " << sealAll;
      EXPECT_EQ(before, read("totp.txt")) << c.what;
      EXPECT_EQ(victim, read("victim")) << c.what;
      EXPECT_EQ(planted, std::filesystem::symlink_status(path(c.untouched)).type()) << c.what;
      if (exists("victim")) {
        EXPECT_EQ(0644u, modeOf("victim")) << c.what;
      }
    }
  }
}

// In a shared directory (mode 1777, as /tmp) another user may create the temporary file in
// advance, readable by all. A save must not write the secrets into it, nor remove it.
TEST_F(RewriteTest, AnotherUsersFileAtTheTemporaryPathGetsNoSecret) {
  if (geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
  chmod(dir.c_str(), 01777);
  const Entry entry = loadAndGet("a:JBSWY3DP\r\n", 0);
  for (int sealAll = 0; sealAll < 2; sealAll++) {
    write("totp.$$$", "");
    ASSERT_EQ(0, chown(path("totp.$$$").c_str(), 65534, 65534));
    ASSERT_EQ(0, chmod(path("totp.$$$").c_str(), 0666));
    useKey(0x44);
    EXPECT_EQ(tempFileInTheWay, sealAll ? rewriteAllSealed() : replace(entry, "a:KRUGS4ZA"));
    EXPECT_EQ("", read("totp.$$$"));
    struct stat status {};
    ASSERT_EQ(0, lstat(path("totp.$$$").c_str(), &status));
    EXPECT_EQ(65534u, status.st_uid);
    EXPECT_EQ(0666u, status.st_mode & 07777);
    EXPECT_EQ("a:JBSWY3DP\r\n", read("totp.txt"));
  }
}

// A save killed before its rename leaves its temporary file behind: the next save replaces it.
TEST_F(RewriteTest, LeftoverOfAKilledSaveIsReplaced) {
  const Entry entry = loadAndGet("a:JBSWY3DP\r\n", 0);
  write("totp.$$$", "a:JBSWY3DP\r\nhalf a li");
  chmod(path("totp.$$$").c_str(), 0600);
  EXPECT_EQ(ok, replace(entry, "a:KRUGS4ZA"));
  EXPECT_EQ("a:KRUGS4ZA\r\n", read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

// A FIFO as the entry file would hold every open for reading until some writer came; a
// directory or device cannot hold lines. None is read, waited on or replaced.
TEST_F(RewriteTest, EntryPathThatIsNoRegularFileIsNeverReplaced) {
  const struct {
    const char *what;
    std::function<void(const std::string &)> make;
  } kinds[] = {
      {"directory", [](const std::string &p) { std::filesystem::create_directory(p); }},
      {"FIFO", [](const std::string &p) { mkfifo(p.c_str(), 0600); }},
      {"link to a FIFO",
       [](const std::string &p) {
         mkfifo((p + ".fifo").c_str(), 0600);
         ASSERT_EQ(0, symlink((p + ".fifo").c_str(), p.c_str()));
       }},
      {"device", [](const std::string &p) { ASSERT_EQ(0, symlink("/dev/null", p.c_str())); }},
  };
  for (const auto &kind : kinds) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    kind.make(path("totp.txt"));
    auto type = std::filesystem::status(path("totp.txt")).type();
    keyState = {};
    EXPECT_EQ(0, readKdfHeader()) << kind.what;
    loadEntries();
    EXPECT_EQ("Cannot open " + path("totp.txt"), std::string(statusText)) << kind.what;
    EXPECT_EQ(notRegularFile, rewriteLine(0, 0, 0, "a:JBSWY3DP")) << kind.what;
    useKey(0x44);
    EXPECT_EQ(notRegularFile, rewriteAllSealed()) << kind.what;
    EXPECT_EQ(type, std::filesystem::status(path("totp.txt")).type()) << kind.what;
    EXPECT_FALSE(exists("totp.$$$")) << kind.what;
  }
}

// Root passes every permission check through two capabilities; with them out of the thread's
// effective set, a file's mode counts for root as for its owner. Put back on destruction.
class PermissionChecks {
 public:
  PermissionChecks() {
    if (geteuid() != 0) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (syscall(SYS_capget, &header, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = syscall(SYS_capset, &header, reduced) == 0;
  }
  ~PermissionChecks() {
    if (!dropped_) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    syscall(SYS_capset, &header, saved_);
  }
  bool enforced() const { return geteuid() != 0 || dropped_; }

 private:
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

TEST_F(RewriteTest, UnreadableFileIsNeverReplaced) {
  // Neither one new line nor a header alone may take the place of a file that is there.
  write("totp.txt", loaded);
  chmod(path("totp.txt").c_str(), 0200);
  {
    PermissionChecks checks;
    if (!checks.enforced()) GTEST_SKIP() << "permission checks cannot be enforced for root here";
    EXPECT_EQ(readFailed, rewriteLine(0, 0, 0, "a:JBSWY3DP"));
    EXPECT_EQ(readFailed, rewriteAllSealed());
  }
  chmod(path("totp.txt").c_str(), 0600);
  EXPECT_EQ(loaded, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

// Sets or clears the immutable flag; false where the file system or the rights do not allow it.
bool setImmutable(const std::string &file, bool on) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// A save that cannot put its copy in place leaves nothing behind: no temporary file holding the
// secrets under another name (with the mode of a file others could read), and no copy of the
// file as it was.
TEST_F(RewriteTest, FailedRenameKeepsTheOldFileAndLeavesNoCopy) {
  // An immutable file can be read, but no rename may replace it.
  const Entry entry = loadAndGet(loaded, 0);
  chmod(path("totp.txt").c_str(), 0666);
  if (!setImmutable(path("totp.txt"), true)) GTEST_SKIP() << "no immutable flag here";
  struct Clear {
    std::string file;
    ~Clear() { setImmutable(file, false); }
  } clear{path("totp.txt")};
  EXPECT_EQ(replaceFailed, replace(entry, "a:KRUGS4ZA"));
  EXPECT_EQ(loaded, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
  EXPECT_EQ(path("totp.$$$"), std::string(tempFilePath));

  useKey(0x44);
  EXPECT_EQ(replaceFailed, rewriteAllSealed());
  EXPECT_EQ(loaded, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
  EXPECT_FALSE(exists("totp.txt.before-password-change"));
  EXPECT_FALSE(exists("totp.txt.before-password-change.$$$"));
}

// A second instance saving the same file holds its temporary file locked until its rename:
// this save neither empties nor removes that copy, it refuses; once the other is done it works.
TEST_F(RewriteTest, AnotherSaveUnderWayKeepsItsTemporaryFile) {
  const std::string file = "a:JBSWY3DP\r\n";
  write("totp.txt", file);
  makeTempFilePath(dataFilePath);
  write("totp.$$$", "the other save's copy\r\n");
  int other = open(tempFilePath, O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  for (int sealAll : {0, 1}) {
    EXPECT_EQ(writeFailed, sealAll ? rewriteAllSealed() : rewriteLine(0, 0, 0, "b:JBSWY3DP"));
    EXPECT_EQ("the other save's copy\r\n", read("totp.$$$"));
    EXPECT_EQ(file, read("totp.txt"));
  }
  close(other);
  EXPECT_EQ(ok, rewriteLine(0, 0, 0, "b:JBSWY3DP"));
  EXPECT_EQ(file + "b:JBSWY3DP\r\n", read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

TEST_F(RewriteTest, FinishRewriteRemovesTheTemporaryFileAfterAWriteFailure) {
  write("totp.txt", loaded);
  makeTempFilePath(dataFilePath);
  write("totp.$$$", "partial");
  // A stream without a file descriptor: neither its mode can be set nor its data synced.
  char memory[16];
  FILE *stream = fmemopen(memory, sizeof memory, "w");
  ASSERT_NE(nullptr, stream);
  fputs("x", stream);
  EXPECT_EQ(writeFailed, finishRewrite(stream, ok));
  EXPECT_FALSE(exists("totp.$$$"));
  EXPECT_EQ(loaded, read("totp.txt"));
}

// Setting a password seals the plain secrets of entries that a full table left unloaded, since
// the user asked for every secret to be sealed; a line the loader would refuse stays as it is.
TEST_F(SealAllTest, PlainEntriesAfterAFullTableAreSealedToo) {
  std::string file;
  for (int i = 0; i < 100; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  file +=
      "later:jbsw y3dp ;sha256,8 \n"
      "refused:KRUGS4ZA;MD5\n"
      "no secret here\n";
  load(file);
  ASSERT_EQ(100, entryTable.count);
  useKey(0x66);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::vector<std::string> lines = splitCrLf(read("totp.txt"));
  ASSERT_EQ(1u + 100 + 3, lines.size());
  const std::string &later = lines[101];
  EXPECT_EQ("later:$", later.substr(0, 7));
  EXPECT_EQ(";sha256,8 ", later.substr(later.size() - 10));
  EXPECT_EQ("Hello", openField(later, 5, 10));
  EXPECT_EQ("refused:KRUGS4ZA;MD5", lines[102]);
  EXPECT_EQ("no secret here", lines[103]);
}

// After a full table, only a line that the loader itself would take has its plain secret
// sealed; one it refuses stays as it is, however close it comes.
TEST_F(SealAllTest, LinesTheLoaderRefusesAfterAFullTableStayAsTheyAre) {
  std::string file;
  for (int i = 0; i < 100; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  const std::vector<std::string> refused = {
      "cr pair:JBSWY3DP;sha256\r\r,8",      // the options hold a CR
      std::string(520, 'n') + ":JBSWY3DP",  // the field starts past 511
  };
  for (const std::string &line : refused) file += line + "\n";
  load(file);
  ASSERT_EQ(100, entryTable.count);
  useKey(0x66);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::vector<std::string> lines = splitCrLf(read("totp.txt"));
  ASSERT_EQ(1u + 100 + refused.size(), lines.size());
  EXPECT_EQ("cr pair:JBSWY3DP;sha256\r,8", lines[101]);  // as read: one CR of the pair dropped
  EXPECT_EQ(refused[1], lines[102]);
}

// --- sealed lines that hold no table entry

class ResealOutsideTest : public SealAllTest {
 protected:
  std::string sealedUnder(uint8_t keyFill, const std::string &secret) {
    useKey(keyFill);
    char text[sealedTextSize];
    sealSecret(reinterpret_cast<const uint8_t *>(secret.data()), int(secret.size()), "x", text);
    return text;
  }

  std::string file;  // 100 plain entries, then lines outside the table
  uint8_t oldKey[32];

  void SetUp() override {
    SealAllTest::SetUp();
    for (int i = 0; i < 100; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
    file += "after:" + sealedUnder(0x55, "after the 100th") + ";SHA512\n" +
            "bad options:" + sealedUnder(0x55, "bad options") + ";MD5\n" +
            "# comment:" + sealedUnder(0x55, "comment") + "\n" +
            "short:$AAAAAAAA\n"
            "plain:KRUGS4ZA;MD5\n";
    useKey(0x55);
    memcpy(oldKey, keyState.masterKey, sizeof oldKey);
    load(file);
    ASSERT_EQ(100, entryTable.count);
    useKey(0x66);  // the new key, as a password change puts it in place before the rewrite
  }

  std::vector<std::string> tail() {
    std::vector<std::string> lines = splitCrLf(read("totp.txt"));
    EXPECT_EQ(1u + 100 + 5, lines.size());
    return std::vector<std::string>(lines.end() - 5, lines.end());
  }
};

TEST_F(ResealOutsideTest, WithThePreviousKeyTheyAreSealedAnew) {
  EXPECT_EQ(ok, rewriteAllSealed(oldKey));
  std::vector<std::string> lines = tail();
  EXPECT_EQ("after:$", lines[0].substr(0, 7));
  EXPECT_EQ(";SHA512", lines[0].substr(lines[0].size() - 7));
  EXPECT_EQ("after the 100th", openField(lines[0], 5, 7));
  EXPECT_EQ("bad options:$", lines[1].substr(0, 13));
  EXPECT_EQ(";MD5", lines[1].substr(lines[1].size() - 4));
  EXPECT_EQ("bad options", openField(lines[1], 11, 4));
  std::vector<std::string> old = splitCrLf(crlf(file));
  EXPECT_EQ(old[102], lines[2]);  // a comment stays a comment
  EXPECT_EQ("short:$AAAAAAAA", lines[3]);
  EXPECT_EQ("plain:KRUGS4ZA;MD5", lines[4]);
}

// With no key in force, a sealed secret cannot be opened; the header that a new password
// replaces may hold the only copy of its salt. The change is refused and nothing is written.
TEST_F(ResealOutsideTest, WithoutAKeyInForceTheChangeIsRefused) {
  write("totp.txt", "#KDF 20000000 GEZDGNBVGY3TQOJQGEZDGNBVGY\n" + file);
  keyState = {};
  EXPECT_EQ(0, readKdfHeader());  // out of range: no password is asked, nothing opened
  loadEntries();
  ASSERT_EQ(100, entryTable.count);
  useKey(0x66);
  const std::string before = read("totp.txt");
  EXPECT_EQ(sealedWithoutKey, rewriteAllSealed());
  EXPECT_EQ(before, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
  // A field that only looks sealed ("$" and too few bytes) holds no secret to lose.
  write("totp.txt", "a:JBSWY3DP\nshort:$AAAAAAAA\nword:$not base32!\n");
  keyState = {};
  loadEntries();
  useKey(0x66);
  EXPECT_EQ(ok, rewriteAllSealed());
  std::vector<std::string> lines = splitCrLf(read("totp.txt"));
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("short:$AAAAAAAA", lines[2]);
  EXPECT_EQ("word:$not base32!", lines[3]);
}

}  // namespace
