// What every backup reader stands on: the JSON parser's bounds, the limits of the key
// derivations, the file read with its size limit, and the format told by content.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/backup.h"
#include "transfer/backup_crypto.h"
#include "transfer/backup_json.h"

namespace {

// Depth counts the arrays inside one another: nested(3) is "[[[]]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BackupJson, ParsesWithinTheBoundsAndRefusesBeyondThem) {
  // One character over the limit between the quotes. The key below gets the same length, because
  // keys and values are bounded separately and a check on one alone would let the other through.
  const std::string longString = "\"" + std::string(maxJsonString + 1, 'a') + "\"";
  const std::string longKey = "{\"" + std::string(maxJsonString + 1, 'k') + "\": 1}";
  const struct {
    const char *what;
    // Held as std::string since some of the texts are built at run time from the limits, so the
    // cases follow when a limit changes.
    std::string text;
    bool parsed;
  } cases[] = {
      {"an object", R"({"a": [1, "two", null, true], "b": {"c": -3}})", true},
      {"nesting at the limit", nested(maxJsonDepth), true},
      {"nesting beyond it", nested(maxJsonDepth + 1), false},
      {"a string beyond the limit", longString, false},
      {"a key beyond the limit", longKey, false},
      {"cut short", R"({"a": [1, 2)", false},
      {"two values", "{} {}", false},
      {"not JSON", "otpauth://totp/x?secret=AA", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    BackupJson json;
    EXPECT_EQ(c.parsed, parseBackupJson(c.text.data(), c.text.size(), &json));
    if (!c.parsed) {
      // A refused text must leave null behind, not the part that was parsed before the fault. "Cut
      // short" is the case where such a part exists.
      EXPECT_TRUE(json.is_null());
    }
  }
}

// A field of another type than the reader expects is a missing field, never an abort.
TEST(BackupJson, FieldsOfTheWrongTypeReadAsMissing) {
  const std::string text = R"({"s": "text", "n": 7, "f": 1.5, "o": {}, "big": 18446744073709551615})";
  BackupJson json;
  ASSERT_TRUE(parseBackupJson(text.data(), text.size(), &json));
  int64_t value = 0;
  EXPECT_TRUE(jsonInteger(json, "n", &value));
  EXPECT_EQ(7, value);
  EXPECT_FALSE(jsonInteger(json, "s", &value));
  // 1.5 is refused and not cut down to 1.
  EXPECT_FALSE(jsonInteger(json, "f", &value));
  EXPECT_FALSE(jsonInteger(json, "missing", &value));
  // The number is not converted to text either: the lookup yields a null pointer, as for a field
  // that is absent.
  EXPECT_EQ(nullptr, jsonString(json, "n"));
  // Stops here on null, because the next line dereferences the pointer.
  ASSERT_NE(nullptr, jsonString(json, "s"));
  EXPECT_EQ("text", std::string(jsonString(json, "s")->c_str()));
  EXPECT_EQ(nullptr, jsonMember(json["o"], "s"));
  // A member is looked up in something that is no object at all, as when a backup has a list where
  // an object belongs.
  BackupJson array = BackupJson::array();
  EXPECT_EQ(nullptr, jsonMember(array, "s"));
}

TEST(BackupCrypto, ScryptParametersBeyondTheLimitsAreRefused) {
  const struct {
    // 64 bits wide so that the table can hold values whose product overflows: 2^62 · 4 is 2^64,
    // which wraps to 0 and would slip under a limit checked after multiplying.
    uint64_t n, r, p;
    bool allowed;
  } cases[] = {
      {32768, 8, 1, true},       // what the Aegis writer uses
      {uint64_t(1) << 20, 1, 1, true},
      {uint64_t(1) << 21, 1, 1, false},  // N beyond 2^20
      {uint64_t(1) << 19, 3, 1, true},   // about 192 MiB
      {uint64_t(1) << 20, 2, 1, false},  // just beyond 256 MiB
      {1024, 8, 8, true},                // r·p = 64
      {1024, 8, 9, false},               // r·p beyond 64
      {1000, 8, 1, false},               // N not a power of two
      {1, 8, 1, false},
      {1024, 0, 1, false},
      {1024, 8, 0, false},
      {1024, uint64_t(1) << 62, 4, false},  // r·p that would wrap
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.r << " " << c.p);
    // The main table of scrypt takes 128 · N · r bytes. N = 32768 with r = 8 is 32 MiB, 2^19 with
    // 3 is 192 MiB, and 2^20 with 2 reaches 256 MiB, which is refused.
    EXPECT_EQ(c.allowed, scryptAllowed(c.n, c.r, c.p));
  }
  uint8_t key[backupKeySize];
  const uint8_t salt[16] = {};
  // The derivations apply the limits themselves, so a caller that did not ask scryptAllowed first
  // is still refused. For PBKDF2 both ends are tried: a count too high and a count of zero.
  EXPECT_FALSE(scryptKey("pw", 2, salt, sizeof salt, uint64_t(1) << 22, 8, 1, key));
  EXPECT_FALSE(pbkdf2Key(Pbkdf2Hash::sha256, "pw", 2, salt, sizeof salt, 10'000'001, key));
  EXPECT_FALSE(pbkdf2Key(Pbkdf2Hash::sha1, "pw", 2, salt, sizeof salt, 0, key));
}

// Gives each test its own new directory and removes it afterwards.
class BackupFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kavrin-backup-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
  }
  void TearDown() override {
    // The names are listed one by one, and unlink on a name the test never created fails without
    // harm. A test that writes another file has to add it here, since rmdir removes nothing but an
    // empty directory.
    unlink((dir + "/big.json").c_str());
    unlink((dir + "/links.txt").c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
};

TEST_F(BackupFileTest, AFileOverTheLimitIsRefusedUnread) {
  const std::string path = dir + "/big.json";
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Sets the length without writing data, so a file one byte over the limit costs next to no disk
  // space. The cast comes before the addition, which is then done in off_t.
  ASSERT_EQ(0, ftruncate(fd, off_t(maxBackupBytes) + 1));  // sparse: nothing to read anyway
  close(fd);
  uint8_t *bytes = nullptr;
  size_t length = 0;
  EXPECT_EQ(BackupResult::tooLarge, readBackupFile(path.c_str(), &bytes, &length));
  // On refusal the pointer stays null, so there is nothing for the caller to free.
  EXPECT_EQ(nullptr, bytes);

  // A directory exists but cannot be read as a file; it gives the same result as a path that does
  // not exist.
  EXPECT_EQ(BackupResult::unreadable, readBackupFile(dir.c_str(), &bytes, &length));
  EXPECT_EQ(BackupResult::unreadable, readBackupFile((dir + "/missing").c_str(), &bytes, &length));

  const std::string small = dir + "/links.txt";
  const std::string text = "otpauth://totp/a?secret=JBFHX9CSUMMI2IFV\n";
  FILE *file = fopen(small.c_str(), "w");
  fputs(text.c_str(), file);
  fclose(file);
  ASSERT_EQ(BackupResult::ok, readBackupFile(small.c_str(), &bytes, &length));
  // Built from pointer and length, so the check does not depend on a terminating NUL after the
  // bytes.
  EXPECT_EQ(text, std::string(reinterpret_cast<char *>(bytes), length));
  // A successful read hands the buffer to the caller, who gives it back here together with its
  // length.
  freeBackupBytes(bytes, length);
}

TEST(BackupDetect, TheFormatIsToldByContent) {
  // The sealed andOTP form is the hard one to tell. Forty bytes of 0x07 pass for it, but the same
  // forty after a PNG signature do not, and neither does long text with letters outside ASCII.
  // Links are known by their scheme in either case, after a byte order mark and blank space.
  const struct {
    const char *what;
    std::string bytes;
    BackupFormat format;
  } cases[] = {
      {"links after a byte order mark and blank lines",
       "\xEF\xBB\xBF\r\n  otpauth://totp/a?secret=JBFHX9CSUMMI2IFV\n", BackupFormat::links},
      {"a migration link", "OTPAUTH-MIGRATION://offline?data=AA", BackupFormat::links},
      {"prose", "my accounts\n", BackupFormat::unknown},
      {"JSON of no backup", R"({"accounts": []})", BackupFormat::unknown},
      {"broken JSON", R"({"db": )", BackupFormat::unknown},
      {"a few bytes", std::string("\x01\x02\x03", 3), BackupFormat::unknown},
      {"binary of a sealed file's length", std::string(40, '\x07'), BackupFormat::andOtpSealed},
      {"notes, in more than one language", "Konten: Bank, Büro, メール, and the rest\n" +
                                                std::string(600, 'x') + "é",
       BackupFormat::unknown},
      {"a picture", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, '\x07'),
       BackupFormat::unknown},
      {"empty", "", BackupFormat::unknown},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto *bytes = reinterpret_cast<const uint8_t *>(c.bytes.data());
    // The size is passed separately, so the empty case is a length of 0 and the bytes need no
    // terminator.
    EXPECT_EQ(c.format, detectBackup(bytes, c.bytes.size()).format);
  }
}

// A list of links read as a backup gives the same rows as pasted; one with nothing in it says so.
TEST(BackupDetect, LinksAreReadAsTheyArePasted) {
  // The second link is an HOTP one without a counter. It must stay in the list as a refused row
  // and not fail the whole text.
  const std::string text =
      "otpauth://totp/Site:me?secret=JBFHX9CSUMMI2IFV\notpauth://hotp/Other?secret=AA\n";
  // Static because the list is too large for the stack. It also carries the two rows into the
  // second read below.
  static ImportList list;
  // Links are not sealed, so no password is given.
  ASSERT_EQ(BackupResult::ok, readBackup(reinterpret_cast<const uint8_t *>(text.data()),
                                         text.size(), nullptr, 0, &list));
  ASSERT_EQ(2, list.count);
  EXPECT_STREQ("Site:me", list.items[0].account.name);
  EXPECT_EQ(UriRefusal::none, list.items[0].refusal);
  EXPECT_EQ(UriRefusal::noCounter, list.items[1].refusal);

  // Valid JSON that does not have the shape of a known backup.
  const std::string empty = "{\"header\": 1}";
  EXPECT_EQ(BackupResult::notABackup, readBackup(reinterpret_cast<const uint8_t *>(empty.data()),
                                                 empty.size(), nullptr, 0, &list));
  // The two rows of the first read must be gone: a refused file leaves no earlier accounts to be
  // imported by mistake.
  EXPECT_EQ(0, list.count);
}

}  // namespace
