// Loading the entry file: kinds of lines, names, secrets, options, status texts, the table
// limit, line numbers and hashes; and the key-derivation header reader.
#include "store/entry_options.h"
#include "store/load.h"
#include "store/skipped_lines.h"

#include <cstring>
#include <string>
#include <vector>

#include "otp/base32.h"
#include "otp/hash.h"
#include "store/text_line.h"
#include "store_test_support.h"

namespace {

using storetest::StoreTest;
using namespace std::string_literals;

// "Hello!\xde\xad\xbe\xef" in base32.
const char helloText[] = "JBSWY3DPEHPK3PXP";
const std::string helloBytes = "Hello!\xde\xad\xbe\xef";

std::string secretOf(const Entry &entry) {
  return std::string(reinterpret_cast<const char *>(entry.secret), size_t(entry.secretLength));
}

using LoadTest = StoreTest;

TEST_F(LoadTest, KindsOfLines) {
  load(
      "# comment\n"
      "\n"
      " \t \n"
      "  # indented comment:JBSWY3DP\n"
      "#KDF 100000 AAAAAAAAAAAAAAAAAAAAAAAAAA\n"
      "no colon here\n"
      "a:JBSWY3DP\n");
  ASSERT_EQ(1, entryTable.count);
  EXPECT_STREQ("a", entryTable.entries[0].name);
  EXPECT_EQ(7, entryTable.entries[0].lineNumber);
  EXPECT_STREQ("1 invalid line(s) skipped", statusText);
}

TEST_F(LoadTest, CommentsOnlyGiveNoEntryAndNoMessage) {
  load("# one\r\n\r\n#two\r\n");
  EXPECT_EQ(0, entryTable.count);
  EXPECT_STREQ("", statusText);
}

TEST_F(LoadTest, Names) {
  const std::string sixty(60, 'n');
  load("  lead:" + std::string(helloText) + "\n" +  // blanks before the name belong to it
       "a:b:c:" + helloText + "\n" +                // the last ':' divides
       ":" + helloText + "\n" +                     // empty name
       sixty + ":" + helloText + "\n" + "tab \t:" + helloText + "  \t\n");
  ASSERT_EQ(5, entryTable.count);
  EXPECT_STREQ("  lead", entryTable.entries[0].name);
  EXPECT_STREQ("a:b:c", entryTable.entries[1].name);
  EXPECT_STREQ("", entryTable.entries[2].name);
  EXPECT_EQ(sixty.substr(0, 47), entryTable.entries[3].name);
  EXPECT_STREQ("tab \t", entryTable.entries[4].name);
  for (int i = 0; i < 5; i++) EXPECT_EQ(helloBytes, secretOf(entryTable.entries[i])) << i;
}

TEST(ParseEntryOptions, Table) {
  const struct {
    const char *options;  // nullptr: the line has no ';'
    int result;
    int algorithm = 0, digits = 0, interval = 0;
  } cases[] = {
      {nullptr, 0, SHA1, 6, 30},
      {"", 0, SHA1, 6, 30},
      {"sha256,,60", 0, SHA256, 6, 60},
      {",8", 0, SHA1, 8, 30},
      {"8", -1},                           // the first piece is the algorithm
      {"SHA512,7,15,", 0, SHA512, 7, 15},  // trailing comma: an empty fourth piece
      {"SHA1,6,30, \t", 0, SHA1, 6, 30},
      {"SHA1,6,30,x", -1},
      {"SHA1,6,30,,,x", -1},
      {" ShA512 \t, 7 ,\t15 ", 0, SHA512, 7, 15},
      {",+8", 0, SHA1, 8, 30},
      {",08", 0, SHA1, 8, 30},
      {",5", -1},
      {",9", -1},
      {",8x", -1},
      {",-8", -1},
      {",+", -1},
      {",8 8", -1},
      {",,0", -1},
      {",,86400", 0, SHA1, 6, 86400},
      {",,86401", -1},
      {",,1", 0, SHA1, 6, 1},
      {",,-30", -1},
      {",,4294967326", -1},            // 2^32 + 30: must not wrap to 30
      {",,18446744073709551646", -1},  // 2^64 + 30
      {",,99999999999999999999999", -1},
      {"MD5", -1},
      {"SHA-1", -1},
      {"SHA1;,8", -1},  // a second ';' belongs to the options
  };
  for (const auto &c : cases) {
    char text[64] = "";
    if (c.options != nullptr) snprintf(text, sizeof text, "%s", c.options);
    Entry entry{};
    bool valid = parseEntryOptions(c.options != nullptr ? text : nullptr, &entry);
    EXPECT_EQ(c.result == 0, valid) << (c.options ? c.options : "(none)");
    if (c.result != 0 || !valid) continue;
    EXPECT_EQ(c.algorithm, entry.algorithm) << c.options;
    EXPECT_EQ(c.digits, entry.digits) << c.options;
    EXPECT_EQ(c.interval, entry.interval) << c.options;
  }
}

TEST_F(LoadTest, OptionsThroughTheLoader) {
  load(
      "a:JBSWY3DP;\n"  // ';' and nothing else: the defaults
      "b:JBSWY3DP;sha512,8,60\n"
      "c:JBSWY3DP;8\n"       // invalid
      "d:JBSWY3DP ; ,7\n");  // blanks before ';' are skipped by the decoder
  ASSERT_EQ(3, entryTable.count);
  const Entry &a = entryTable.entries[0];
  EXPECT_EQ(SHA1, a.algorithm);
  EXPECT_EQ(6, a.digits);
  EXPECT_EQ(30, a.interval);
  const Entry &b = entryTable.entries[1];
  EXPECT_EQ(SHA512, b.algorithm);
  EXPECT_EQ(8, b.digits);
  EXPECT_EQ(60, b.interval);
  EXPECT_STREQ("d", entryTable.entries[2].name);
  EXPECT_EQ(7, entryTable.entries[2].digits);
  EXPECT_STREQ("1 invalid line(s) skipped", statusText);
}

// Steam's and HOTP's lines as the program writes them and as people type them.
TEST_F(LoadTest, SteamAndCounterLines) {
  load(
      "Steam:JBSWY3DP;STEAM\n"
      "steam too:JBSWY3DP; steam , 5 , 30\n"
      "Bank:JBSWY3DP;SHA1,6,,hotp=17\n"
      "wide:JBSWY3DP;sha512,8,,HOTP = 9223372036854775807\n"
      "first:JBSWY3DP;,,,hotp=0\n");
  ASSERT_EQ(5, entryTable.count);
  const struct {
    int32_t algorithm, digits, interval;
    bool counterBased;
    uint64_t counter;
  } expected[] = {{STEAM, 5, 30, false, 0},
                  {STEAM, 5, 30, false, 0},
                  {SHA1, 6, 30, true, 17},
                  {SHA512, 8, 30, true, maxCounter},
                  {SHA1, 6, 30, true, 0}};
  for (int i = 0; i < 5; i++) {
    const Entry &e = entryTable.entries[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(expected[i].algorithm, e.algorithm);
    EXPECT_EQ(expected[i].digits, e.digits);
    EXPECT_EQ(expected[i].counterBased, e.counterBased);
    if (!e.counterBased) {
      EXPECT_EQ(expected[i].interval, e.interval);
    }
    EXPECT_EQ(expected[i].counter, e.counter);
  }
  EXPECT_STREQ("", statusText);
}

// The loader of the version before Steam and HOTP accounts, as a fixture: three pieces, one of
// the three hashes, 6 to 8 digits, a step of 1 to 86400 seconds, a fourth piece empty.
bool olderLoaderTakes(const std::string &options) {
  std::vector<std::string> pieces(1);
  for (char c : options) {
    if (c == ',')
      pieces.emplace_back();
    else
      pieces.back().push_back(c);
  }
  for (std::string &piece : pieces) {
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    for (char &c : piece) c = char(toupper(static_cast<unsigned char>(c)));
  }
  const auto number = [](const std::string &text, long low, long high) {
    char *end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
  };
  for (size_t i = 0; i < pieces.size(); i++) {
    const std::string &p = pieces[i];
    if (p.empty()) continue;
    if (i == 0 && p != "SHA1" && p != "SHA256" && p != "SHA512") return false;
    if ((i == 1 && !number(p, 6, 8)) || (i == 2 && !number(p, 1, 86400)) || i >= 3) return false;
  }
  return true;
}

// Every Steam or HOTP line this program writes is one the older program skips, and so carries
// over byte for byte on its rewrites, never taking it for a TOTP account with wrong codes;
// the lines both read mean the same to both.
TEST_F(LoadTest, AnOlderLoaderSkipsSteamAndCounterLines) {
  const EntryOptions written[] = {{STEAM, 5, 30},
                                  {SHA1, 6, 30, true, 0},
                                  {SHA1, 6, 30, true, 17},
                                  {SHA256, 8, 30, true, maxCounter}};
  for (const EntryOptions &options : written) {
    char text[optionsTextSize];
    formatOptions(options, text, sizeof text);
    EXPECT_FALSE(olderLoaderTakes(text)) << text;
    load(std::string("x:JBSWY3DP;") + text + "\n");
    EXPECT_EQ(1, entryTable.count) << text;
  }
  for (const char *both : {"", "SHA256,8,60", "sha1,,", " SHA512 , 7 , 1 ,"}) {
    EXPECT_TRUE(olderLoaderTakes(both)) << both;
    load(std::string("x:JBSWY3DP;") + both + "\n");
    ASSERT_EQ(1, entryTable.count) << both;
    EXPECT_FALSE(entryTable.entries[0].counterBased);
  }
}

TEST_F(LoadTest, PlainSecrets) {
  const std::string bytes64(64, '\x5a');
  char text64[base32TextSize(64)];
  base32Encode(reinterpret_cast<const uint8_t *>(bytes64.data()), 64, text64);
  const std::string bytes65(65, '\x5a');
  char text65[base32TextSize(65)];
  base32Encode(reinterpret_cast<const uint8_t *>(bytes65.data()), 65, text65);
  load(
      "lower:jbsw y3dp-ehpk\t3pxp\n"
      "upper:JBSWY3DPEHPK3PXP\n"
      "max:" +
      std::string(text64) + "\n" + "toolong:" + text65 + "\n" +  // 65 bytes: invalid
      "single:J\n"                                               // no whole byte: invalid
      "empty:\n"                                                 // invalid
      "digit1:JBSW1\n"                                           // outside the alphabet: invalid
      "dollar: $JBSWY3DP\n");  // a blank before '$' makes it plain, and '$' invalid
  ASSERT_EQ(3, entryTable.count);
  EXPECT_EQ(helloBytes, secretOf(entryTable.entries[0]));
  EXPECT_EQ(helloBytes, secretOf(entryTable.entries[1]));
  EXPECT_EQ(bytes64, secretOf(entryTable.entries[2]));
  EXPECT_STREQ("5 invalid line(s) skipped", statusText);
}

TEST_F(LoadTest, SealedSecretNeedsAKey) {
  useKey(0x11);
  char sealed[sealedTextSize];
  sealSecret(reinterpret_cast<const uint8_t *>(helloBytes.data()), int(helloBytes.size()), "acct",
             sealed);
  const std::string file = "acct:" + std::string(sealed) + ";SHA256\n";

  keyState.encryptionEnabled = 0;
  load(file);
  EXPECT_EQ(0, entryTable.count);
  EXPECT_STREQ("1 invalid line(s) skipped", statusText);

  keyState.encryptionEnabled = 1;
  load(file);
  ASSERT_EQ(1, entryTable.count);
  EXPECT_EQ(helloBytes, secretOf(entryTable.entries[0]));
  EXPECT_EQ(SHA256, entryTable.entries[0].algorithm);
  EXPECT_STREQ("", statusText);

  // Another key opens to the same length but other bytes: nothing can tell.
  useKey(0x22);
  load(file);
  ASSERT_EQ(1, entryTable.count);
  EXPECT_EQ(helloBytes.size(), size_t(entryTable.entries[0].secretLength));
  EXPECT_NE(helloBytes, secretOf(entryTable.entries[0]));
}

TEST_F(LoadTest, MissingFileReportsItsPathCutTo70) {
  const std::string name = "missing/" + std::string(80, 'p');
  useDataFile(name);
  loadEntries();
  EXPECT_EQ(0, entryTable.count);
  EXPECT_EQ("Cannot open " + path(name).substr(0, 70), std::string(statusText));
}

TEST_F(LoadTest, DirectoryInsteadOfFileCannotBeOpened) {
  std::filesystem::create_directory(path("totp.txt"));
  loadEntries();
  EXPECT_EQ(0, entryTable.count);
  EXPECT_EQ("Cannot open " + path("totp.txt"), std::string(statusText));
}

// Each way a load ends, made for real, with the result it gives; the file's lines are read only
// when it opens.
TEST_F(LoadTest, EveryLoadResult) {
  std::filesystem::create_directory(path("folder"));
  write("good.txt", "a:JBSWY3DP\n");
  write("bad.txt", "a:JBSWY3DP\nbad\n");
  ASSERT_EQ(0, symlink("loop", path("loop").c_str()));
  const std::string tooLong = storetest::pathOf300Characters(dir);
  const struct {
    const char *what;
    std::string file;
    LoadResult result;
    int count;
  } cases[] = {
      {"a good file", path("good.txt"), LoadResult::ok, 1},
      {"a line skipped", path("bad.txt"), LoadResult::linesSkipped, 1},
      {"no file", path("missing.txt"), LoadResult::fileMissing, 0},
      {"a directory", path("folder"), LoadResult::notRegularFile, 0},
      {"a link to itself", path("loop"), LoadResult::unreadable, 0},
      {"a path of 300 characters", tooLong, LoadResult::pathTooLong, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    setDataFilePath(c.file.c_str());
    EXPECT_EQ(c.result, loadEntries());
    EXPECT_EQ(c.count, entryTable.count);
    char text[statusTextSize];
    loadResultText(c.result, 1, text, sizeof text);
    EXPECT_STREQ(text, statusText);
  }
  setDataFilePath(path("good.txt").c_str());
  loadEntries();
  forgetEntries(LoadResult::passwordNotGiven);
  EXPECT_EQ(0, entryTable.count);
  EXPECT_STREQ("The file's password was changed: press F5 to give it", statusText);
}

// The window's title text for every result, the path cut to what the title holds.
TEST_F(LoadTest, EveryLoadResultHasItsTitleText) {
  const std::string name = std::string(80, 'p');
  useDataFile(name);
  const std::string cut70 = path(name).substr(0, 70), cut50 = path(name).substr(0, 50);
  const std::string texts[loadResultCount] = {
      "",
      "3 invalid line(s) skipped",
      "Cannot open " + cut70,
      "Cannot open " + cut70,
      "Cannot open " + cut70,
      "Cannot open " + cut70,
      "Cannot open " + cut50 + ": another user's link",
      "The file's password was changed: press F5 to give it",
  };
  for (int code = 0; code < loadResultCount; code++) {
    char text[statusTextSize];
    loadResultText(LoadResult(code), 3, text, sizeof text);
    EXPECT_EQ(texts[code], text) << "code " << code;
  }
}

TEST_F(LoadTest, StatusCountsInvalidLines) {
  load("a:JBSWY3DP\nbad one\nb:JBSWY3DP\nbad:1\nbad:JBSWY3DP;MD5\nc:JBSWY3DP\n");
  EXPECT_EQ(3, entryTable.count);
  EXPECT_STREQ("3 invalid line(s) skipped", statusText);
}

TEST_F(LoadTest, HundredEntriesAtMost) {
  std::string file;
  for (int i = 0; i < 120; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  load(file);
  EXPECT_EQ(100, entryTable.count);
  EXPECT_STREQ("e99", entryTable.entries[99].name);

  // Reading stops at the 100th entry: a bad line after it is never seen.
  file.clear();
  for (int i = 0; i < 100; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  load(file + "bad line\n");
  EXPECT_EQ(100, entryTable.count);
  EXPECT_STREQ("", statusText);
}

TEST_F(LoadTest, LineNumbersAndHashes) {
  load(
      "# one\n\n  \n#four\nfifth:JBSWY3DP  \t\r\nbad\x1A"
      "seventh:JBSWY3DP\n");
  ASSERT_EQ(2, entryTable.count);
  EXPECT_EQ(5, entryTable.entries[0].lineNumber);
  EXPECT_EQ(lineHashOf("fifth:JBSWY3DP"), entryTable.entries[0].lineHash);
  // 0x1A inside a line splits it: the text after it is line 7.
  EXPECT_EQ(7, entryTable.entries[1].lineNumber);
  EXPECT_EQ(lineHashOf("seventh:JBSWY3DP"), entryTable.entries[1].lineHash);
}

TEST_F(LoadTest, LfAndCrLfFilesLoadAlike) {
  const std::string lf = "# c\na:JBSWY3DP\n\nb:JBSWY3DPEE;,8 \n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
  load(lf);
  EntryTable fromLf = entryTable;
  load(crlf);
  ASSERT_EQ(2, entryTable.count);
  EXPECT_EQ(0, memcmp(&fromLf, &entryTable, sizeof entryTable));
}

TEST_F(LoadTest, EndOfFileByteAtLineStartHidesTheRest) {
  load(
      "a:JBSWY3DP\n\x1A"
      "b:JBSWY3DP\nbad\n");
  EXPECT_EQ(1, entryTable.count);
  EXPECT_STREQ("", statusText);
}

TEST_F(LoadTest, LinesAreJudgedByTheir511FirstCharacters) {
  // The 'x' at the end is a non-empty fourth option piece: seen, it makes the line invalid.
  auto line = [](size_t length) {
    std::string head = "n:JBSWY3DP;";
    return head + std::string(length - head.size() - 1, ',') + "x";
  };
  load(line(511) + "\n");
  EXPECT_EQ(0, entryTable.count);
  load(line(512) + "\n" + "after:JBSWY3DP\n");
  ASSERT_EQ(2, entryTable.count);
  EXPECT_EQ(lineHashOf(line(512).substr(0, 511).c_str()), entryTable.entries[0].lineHash);
  EXPECT_EQ(2, entryTable.entries[1].lineNumber);  // the rest of the long line is skipped
}

TEST_F(LoadTest, NulInsideALineEndsItsText) {
  load("a:JBSWY3DP\0;MD5\n"s);
  ASSERT_EQ(1, entryTable.count);
  EXPECT_EQ(lineHashOf("a:JBSWY3DP"), entryTable.entries[0].lineHash);
}

// --- the key-derivation header

// 16 bytes 00..0f in base32 (26 characters) and 15 bytes 00..0e (24 characters).
const char salt16[] = "AAAQEAYEAUDAOCAJBIFQYDIOB4";
const char salt15[] = "AAAQEAYEAUDAOCAJBIFQYDIO";

using KdfHeaderTest = StoreTest;

TEST_F(KdfHeaderTest, Table) {
  const std::string s = salt16;
  const struct {
    std::string file;
    int found;
    uint32_t iterations;
  } cases[] = {
      {"#KDF 100000 " + s + "\r\n", 1, 100000},
      {"a:JBSWY3DP\n#KDF 5 " + s + "\n", 1, 5},        // its place does not matter
      {"#KDF 7 " + s + "\n#KDF 9 " + s + "\n", 1, 7},  // the first valid one wins
      {"#KDF 0 " + s + "\n#KDF 9 " + s + "\n", 1, 9},
      {"#KDF 10000001 " + s + "\n#KDF 9 " + s + "\n", 1, 9},
      {"#KDF 10000000 " + s + "\n", 1, 10000000},
      {"#KDF 3 " + std::string(salt15) + "\n#KDF 9 " + s + "\n", 1, 9},
      {"#KDF 3 " + s + "A\n", 1, 3},     // 27 characters still give 16 bytes
      {"#KDF 3 " + s + "AA\n", 0, 0},    // 17 bytes
      {"#KDF \t +3 " + s + "\n", 1, 3},  // white space and a sign before it
      {"#KDF 3\t" + s + "\n", 0, 0},     // a tab after the number
      {"#KDF 3 \t" + s + " \n", 1, 3},   // blanks around the salt
      {" #KDF 3 " + s + "\n", 0, 0},     // a blank before: a comment
      {"#KDF3 " + s + "\n", 0, 0},
      {"#kdf 3 " + s + "\n", 0, 0},
      {"#KDF -3 " + s + "\n", 0, 0},
      {"#KDF 4294967297 " + s + "\n", 0, 0},  // 2^32 + 1 must not wrap to 1
      {"#KDF 99999999999999999999999 " + s + "\n", 0, 0},
      {"#KDF x3 " + s + "\n", 0, 0},
      {"#KDF 3 " + s + "!\n", 0, 0},
      {"#KDF 3 " + s + "\n", 1, 3},
  };
  for (const auto &c : cases) {
    write("totp.txt", c.file);
    keyState = {};
    keyState.kdfIterations = 42;
    EXPECT_EQ(c.found, readKdfHeader()) << c.file;
    if (c.found) {
      EXPECT_EQ(c.iterations, keyState.kdfIterations) << c.file;
      for (int i = 0; i < 16; i++) EXPECT_EQ(i, keyState.kdfSalt[i]) << c.file;
    } else {
      EXPECT_EQ(42u, keyState.kdfIterations) << c.file;  // untouched
      for (int i = 0; i < 16; i++) EXPECT_EQ(0, keyState.kdfSalt[i]) << c.file;
    }
  }
}

TEST_F(KdfHeaderTest, MissingFileHasNoHeader) { EXPECT_EQ(0, readKdfHeader()); }

// Every line the loader skips is recorded with its number, its name where it has one and the
// reason in a user's words; the title's count stays what it was.
TEST_F(LoadTest, SkippedLinesSayWhy) {
  const struct {
    std::string line;
    SkipReason reason;
    const char *name;
  } cases[] = {
      {"no colon here", SkipReason::noColon, ""},
      {"sealed:$AAAAAAAAAAAAAAAAAAAAAAAAAA", SkipReason::sealedWithoutKey, "sealed"},
      {"bad char:JBSW!Y3DP", SkipReason::notBase32, "bad char"},
      {"empty:", SkipReason::noWholeByte, "empty"},
      {"one char:J", SkipReason::noWholeByte, "one char"},
      {"huge:" + std::string(104, 'A'), SkipReason::secretTooLong, "huge"},
      {"md5:JBSWY3DP;MD5", SkipReason::badAlgorithm, "md5"},
      {"nine:JBSWY3DP;SHA1,9", SkipReason::badDigits, "nine"},
      {"step:JBSWY3DP;,,86401", SkipReason::badInterval, "step"},
      {"four:JBSWY3DP;SHA1,6,30,x", SkipReason::extraOption, "four"},
      {std::string(600, 'n') + ":JBSWY3DP", SkipReason::lineTooLong, ""},  // its ':' is past 511
      {"a:b:JBSW!", SkipReason::notBase32, "a:b"},
      {"steam six:JBSWY3DP;STEAM,6", SkipReason::badDigits, "steam six"},
      {"steam step:JBSWY3DP;STEAM,,60", SkipReason::badInterval, "steam step"},
      {"steam counter:JBSWY3DP;STEAM,,,hotp=1", SkipReason::steamCounter, "steam counter"},
      {"counter step:JBSWY3DP;SHA1,6,30,hotp=1", SkipReason::counterStep, "counter step"},
      {"counter past:JBSWY3DP;,,,hotp=9223372036854775808", SkipReason::extraOption,
       "counter past"},
      {"five:JBSWY3DP;,,,hotp=1,x", SkipReason::extraOption, "five"},
  };
  std::string file = "# head\n";
  for (const auto &c : cases) file += c.line + "\nok:JBSWY3DP\n";
  load(file);
  EXPECT_EQ("18 invalid line(s) skipped", std::string(statusText));
  ASSERT_EQ(int(std::size(cases)), skippedLines.count);
  for (int i = 0; i < skippedLines.count; i++) {
    const SkippedLine &skipped = skippedLines.lines[i];
    EXPECT_EQ(2 + 2 * i, skipped.lineNumber) << cases[i].line;
    EXPECT_EQ(cases[i].reason, skipped.reason) << cases[i].line;
    EXPECT_STREQ(cases[i].name, skipped.name) << cases[i].line;
    EXPECT_STRNE("", skipReasonText(skipped.reason));
  }
  EXPECT_EQ(0, skippedLines.more);
  // A sealed secret that is no sealed secret, with a key in force.
  useKey(0x11);
  load("bad seal:$AAAA\n");
  ASSERT_EQ(1, skippedLines.count);
  EXPECT_EQ(SkipReason::sealedNotValid, skippedLines.lines[0].reason);
}

// Past a full list the loader reads on only to say which lines it leaves out; many skipped
// lines are counted beyond those it records.
TEST_F(LoadTest, SkippedAfterTheTableAndBeyondTheRecord) {
  std::string file;
  for (int i = 0; i < 300; i++) file += "bad " + std::to_string(i) + "\n";
  for (int i = 0; i < 100; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  file += "# comment\nlater:JBSWY3DP\nbroken after\n";
  load(file);
  EXPECT_EQ(100, entryTable.count);
  EXPECT_EQ("300 invalid line(s) skipped", std::string(statusText));
  EXPECT_EQ(maxSkippedLines, skippedLines.count);
  EXPECT_EQ(300 - maxSkippedLines + 2, skippedLines.more);
  load(file.substr(file.find("e0:")));
  EXPECT_EQ("", std::string(statusText));
  ASSERT_EQ(2, skippedLines.count);
  EXPECT_EQ((std::vector<int>{102, 103}),
            (std::vector<int>{skippedLines.lines[0].lineNumber, skippedLines.lines[1].lineNumber}));
  EXPECT_EQ(SkipReason::afterTable, skippedLines.lines[0].reason);
  EXPECT_STREQ("later", skippedLines.lines[0].name);
  EXPECT_EQ(SkipReason::afterTable, skippedLines.lines[1].reason);
  EXPECT_STREQ("", skippedLines.lines[1].name);
}

}  // namespace
