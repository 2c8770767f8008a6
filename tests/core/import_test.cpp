// What an import does against the entry table, the lines it writes and how they load back: the
// plan (duplicates, the 100-entry limit, refusals), the lines appended all or none, sealed
// under the key in force, and codes that agree with oathtool.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/store_test_support.h"
#include "otp/base32.h"
#include "otp/hash.h"
#include "otp/hotp.h"
#include "transfer/account.h"
#include "transfer/import_append.h"
#include "transfer/import_list.h"
#include "transfer/import_plan.h"
#include "transfer/import_text.h"
#include "vault/system_random.h"

using enum RewriteResult;
using enum ImportAction;

using namespace storetest;

namespace {

ImportList list;  // too large for the stack

ImportedAccount accountOf(const std::string &name, uint8_t secretByte, int length = 10) {
  ImportedAccount account{};
  snprintf(account.name, sizeof account.name, "%s", name.c_str());
  memset(account.secret, secretByte, size_t(length));
  account.secretLength = length;
  account.algorithm = SHA1;
  account.digits = 6;
  account.interval = 30;
  return account;
}

void addItem(const ImportedAccount &account, UriRefusal why = UriRefusal::none) {
  ImportItem &item = list.items[list.count++];
  item = ImportItem{};
  item.account = account;
  item.refusal = why;
  item.action = add;
}

void readText(const std::string &text) { readImportText(text.data(), text.size(), &list); }

std::string textOf(const ImportItem &item) {
  char text[128];
  importActionText(item, text, sizeof text);
  return text;
}

class ImportTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    list = {};
  }
  void TearDown() override {
    randomSource = readSystemRandom;
    StoreTest::TearDown();
  }
  // A table of count entries with the secrets 1, 2, ... (ten bytes each).
  void fillTable(int count) {
    entryTable = {};
    for (int i = 0; i < count; i++) {
      Entry &e = entryTable.entries[entryTable.count++];
      memset(e.secret, i + 1, 10);
      e.secretLength = 10;
    }
  }
};

TEST_F(ImportTest, PlanFindsDuplicatesInTheTableAndWithinTheBatch) {
  fillTable(2);
  addItem(accountOf("dup of table", 2));
  addItem(accountOf("new", 0x40));
  addItem(accountOf("dup of new", 0x40));
  addItem(accountOf("refused", 0x41), UriRefusal::unknownType);
  addItem(accountOf("same bytes, shorter", 0x40, 9));
  addItem(accountOf("refused has no say", 0x41));
  planImport(&list, entryTable);
  const ImportAction expected[] = {alreadyPresent, add, alreadyPresent, refused, add, add};
  for (int i = 0; i < list.count; i++) EXPECT_EQ(expected[i], list.items[i].action) << i;
}

TEST_F(ImportTest, PlanStopsAtOneHundredEntries) {
  fillTable(maxEntries - 2);
  addItem(accountOf("a", 0xC0));
  addItem(accountOf("b", 0xC1));
  addItem(accountOf("c", 0xC2));
  addItem(accountOf("d", 0xC0));                             // a duplicate beats the limit
  addItem(accountOf("e", 0xC3), UriRefusal::secretTooLong);  // and so does a refusal
  addItem(accountOf("f", 5));
  planImport(&list, entryTable);
  const ImportAction expected[] = {add, add, noRoom, alreadyPresent, refused, alreadyPresent};
  for (int i = 0; i < list.count; i++) EXPECT_EQ(expected[i], list.items[i].action) << i;

  fillTable(maxEntries);
  list = {};
  addItem(accountOf("full", 0xC0));
  planImport(&list, entryTable);
  EXPECT_EQ(noRoom, list.items[0].action);
}

TEST_F(ImportTest, ActionTexts) {
  ImportItem item{};
  item.action = add;
  EXPECT_EQ("add", textOf(item));
  item.action = alreadyPresent;
  EXPECT_EQ("already present: same secret", textOf(item));
  item.action = noRoom;
  EXPECT_EQ("no room: the list holds 100 entries", textOf(item));
  item.action = refused;
  item.refusal = UriRefusal::unknownType;
  EXPECT_EQ("refused: the account type is not TOTP, HOTP or Steam", textOf(item));
  char small[8];
  importActionText(item, small, sizeof small);
  EXPECT_STREQ("refused", small);
}

// --- the lines written

TEST_F(ImportTest, EntryLinesAsTheEditorWritesThem) {
  char line[512];
  ImportedAccount a = accountOf("Acme:bob", 0);
  base32Decode("JBSWY3DP", a.secret, 64);
  a.secretLength = 5;
  ASSERT_EQ(ok, importedEntryLine(a, line, sizeof line));
  EXPECT_STREQ("Acme:bob:JBSWY3DP", line);
  a.algorithm = SHA512;
  ASSERT_EQ(ok, importedEntryLine(a, line, sizeof line));
  EXPECT_STREQ("Acme:bob:JBSWY3DP;SHA512,6,30", line);
  a.algorithm = SHA1;
  a.interval = 86400;
  ASSERT_EQ(ok, importedEntryLine(a, line, sizeof line));
  EXPECT_STREQ("Acme:bob:JBSWY3DP;SHA1,6,86400", line);
  EXPECT_EQ(lineTooLong, importedEntryLine(a, line, 18));
  EXPECT_EQ(std::string(18, '\0'), std::string(line, 18));  // no part of the secret left
}

// Names with ":", ";", "#" inside, or none at all, load back through the real loader.
TEST_F(ImportTest, AppendedLinesLoadBackWithTheirNamesAndValues) {
  write("totp.txt", "# mine\r\nold:KRUGS4ZA");  // a last line without line end
  const std::string names[] = {"", "a:b;c", "x#y", std::string(47, '\xE9')};
  for (size_t i = 0; i < 4; i++) {
    ImportedAccount a = accountOf(names[i], uint8_t(0x30 + i), int(1 + i * 21));
    a.algorithm = int(i % 3);
    a.digits = 6 + int(i % 3);
    a.interval = i == 3 ? 86400 : 30;
    addItem(a);
  }
  list.items[1].action = alreadyPresent;
  ASSERT_EQ(ok, appendImported(list));
  EXPECT_EQ(0, read("totp.txt").compare(0, 22, "# mine\r\nold:KRUGS4ZA\r\n"));
  loadEntries();
  ASSERT_EQ(4, entryTable.count);
  EXPECT_STREQ("", statusText);
  const int added[] = {0, 2, 3};
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    const ImportedAccount &a = list.items[added[k]].account;
    const Entry &e = entryTable.entries[k + 1];
    EXPECT_STREQ(a.name, e.name);
    EXPECT_EQ(a.secretLength, e.secretLength);
    EXPECT_EQ(0, memcmp(a.secret, e.secret, size_t(a.secretLength)));
    EXPECT_EQ(a.algorithm, e.algorithm);
    EXPECT_EQ(a.digits, e.digits);
    EXPECT_EQ(a.interval, e.interval);
  }
}

// The file keeps an imported name whole, as far as the loader reads a line: cut only where the
// line would pass 511 characters once a password change seals its secret in place, and at a
// character. The table holds the first 47 characters and knows it holds less.
TEST_F(ImportTest, NamesStayWholeInTheFileAsFarAsALineIsRead) {
  std::string euros;  // three bytes a character
  for (int i = 0; i < 200; i++) euros += "\xE2\x82\xAC";
  const struct {
    const char *what;
    std::string name;
    int secretLength, algorithm, digits, interval;
    std::string kept;  // the name in the file
  } cases[] = {
      {"longer than the table", "Example:" + std::string(60, 'n'), 10, SHA1, 6, 30,
       "Example:" + std::string(60, 'n')},
      {"the table's 47 exactly", std::string(47, 'n'), 10, SHA1, 6, 30, std::string(47, 'n')},
      // 511 - ":" - "$" and 122 of a sealed 64-byte secret - ";SHA512,8,86400": 372 bytes,
      // so 124 characters of three bytes.
      {"cut at a character for the sealed secret and the options", euros, 64, SHA512, 8, 86400,
       euros.substr(0, 372)},
      {"cut, then its blanks at the end", std::string(487, 'a') + "   xyz", 1, SHA1, 6, 30,
       std::string(487, 'a')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ImportedAccount a = accountOf(c.name, 0x5C, c.secretLength);
    a.algorithm = c.algorithm;
    a.digits = c.digits;
    a.interval = c.interval;
    char line[512];
    ASSERT_EQ(ok, importedEntryLine(a, line, sizeof line));
    EXPECT_EQ(c.kept + ":", std::string(line).substr(0, c.kept.size() + 1));
    keyState = {};
    load(std::string(line) + "\r\n");
    ASSERT_EQ(1, entryTable.count);
    EXPECT_EQ(c.kept.substr(0, maxNameLength), entryTable.entries[0].name);
    EXPECT_EQ(c.kept.size() > size_t(maxNameLength), entryTable.entries[0].nameCut);

    // Sealed in place, the line still lies within what the loader reads.
    useKey(0x44);
    ASSERT_EQ(ok, rewriteAllSealed());
    const std::string sealed = read("totp.txt");
    const size_t lineStart = sealed.find("\r\n") + 2;  // after the new header
    EXPECT_LE(sealed.size() - lineStart - 2, loaderLineLimit);
    loadEntries();
    ASSERT_EQ(1, entryTable.count) << sealed;
    const Entry &e = entryTable.entries[0];
    EXPECT_EQ(std::string(size_t(c.secretLength), '\x5C'),
              std::string(reinterpret_cast<const char *>(e.secret), size_t(e.secretLength)));
    EXPECT_EQ(c.algorithm, e.algorithm);
    EXPECT_EQ(c.digits, e.digits);
    EXPECT_EQ(c.interval, e.interval);
    keyState = {};
  }
}

TEST_F(ImportTest, NothingToAddLeavesTheFileAlone) {
  addItem(accountOf("x", 1));
  list.items[0].action = noRoom;
  EXPECT_EQ(ok, appendImported(list));
  EXPECT_FALSE(exists("totp.txt"));
}

// A failing rewrite leaves the file byte for byte: none of the lines gets in.
TEST_F(ImportTest, FailedAppendLeavesTheFileUnchanged) {
  const std::string before = "# c\r\na:JBSWY3DP\n" + std::string(4096, '#') + "\n";
  write("totp.txt", before);
  addItem(accountOf("x", 1));
  addItem(accountOf("y", 2));
  EXPECT_EQ(lineTooLong, appendImported(list));
  EXPECT_EQ(before, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));

  write("totp.txt", "a:JBSWY3DP\n");
  ASSERT_EQ(0, mkdir(path("totp.$$$").c_str(), 0700));
  EXPECT_EQ(tempFileInTheWay, appendImported(list));
  EXPECT_EQ("a:JBSWY3DP\n", read("totp.txt"));
}

// A file size limit that lets the first line in but not the second: one rewrite for all
// lines fails as a whole, where a rewrite for each line would leave the first one in.
TEST_F(ImportTest, AppendIsOneRewrite) {
  const std::string before = "# c\r\n";
  write("totp.txt", before);
  addItem(accountOf("x", 1));
  addItem(accountOf("y", 2));
  char line[512];
  ASSERT_EQ(ok, importedEntryLine(list.items[0].account, line, sizeof line));
  const rlim_t limit = before.size() + strlen(line) + 2 + 4;
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit fileSize = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    _exit(appendImported(list) == writeFailed ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(before, read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

bool failingSource(uint8_t *, size_t) { return false; }
int sourceCalls = 0;
bool secondCallFails(uint8_t *out, size_t length) {
  if (++sourceCalls > 1) return false;
  return readSystemRandom(out, length);
}

TEST_F(ImportTest, SealedFileGetsSealedSecrets) {
  write("totp.txt", "# c\r\n");
  useKey(0x44);
  ImportedAccount a = accountOf("one", 0);
  base32Decode("JBSWY3DPEHPK3PXP", a.secret, 64);
  a.secretLength = 10;
  addItem(a);
  addItem(accountOf("two", 0x77, 64));
  ASSERT_EQ(ok, appendImported(list));
  const std::string file = read("totp.txt");
  EXPECT_EQ(std::string::npos, file.find("JBSWY3DPEHPK3PXP"));
  EXPECT_NE(std::string::npos, file.find("one:$"));
  EXPECT_NE(std::string::npos, file.find("two:$"));

  loadEntries();  // with the key: both open to their secrets
  ASSERT_EQ(2, entryTable.count);
  EXPECT_EQ(0, memcmp(a.secret, entryTable.entries[0].secret, 10));
  EXPECT_EQ(std::string(64, '\x77'),
            std::string(reinterpret_cast<char *>(entryTable.entries[1].secret), 64));
  keyState = {};  // without it both lines are refused
  loadEntries();
  EXPECT_EQ(0, entryTable.count);
}

TEST_F(ImportTest, NoRandomBytesWritesNothing) {
  write("totp.txt", "# c\r\n");
  useKey(0x44);
  addItem(accountOf("one", 1));
  addItem(accountOf("two", 2));
  sourceCalls = 0;
  randomSource = secondCallFails;  // the first line seals, the second cannot
  EXPECT_EQ(noRandomSource, appendImported(list));
  EXPECT_EQ("# c\r\n", read("totp.txt"));
  randomSource = failingSource;
  char line[512];
  EXPECT_EQ(noRandomSource, importedEntryLine(list.items[0].account, line, sizeof line));
}

// --- codes of imported secrets against oathtool

const char oathtoolPath[] = "/usr/bin/oathtool";

std::string oathtool(const std::string &arguments) {
  std::string output;
  if (FILE *pipe = popen((std::string(oathtoolPath) + " " + arguments + " 2>&1").c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, pipe)) output += line;
    pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

std::string codeOf(const ImportedAccount &a, uint32_t time) {
  char text[16];
  uint32_t value = hotpValue(a.algorithm, a.secret, size_t(a.secretLength), a.digits,
                             time / uint32_t(a.interval));
  snprintf(text, sizeof text, "%0*u", a.digits, value);
  return text;
}

std::string hexOf(const ImportedAccount &a) {
  std::string hex;
  char two[3];
  for (int i = 0; i < a.secretLength; i++) {
    snprintf(two, sizeof two, "%02x", a.secret[i]);
    hex += two;
  }
  return hex;
}

TEST_F(ImportTest, ImportedCodesAgreeWithOathtool) {
  if (access(oathtoolPath, X_OK) != 0) GTEST_SKIP() << oathtoolPath << " is not installed";
  // Base32 as an exporter writes it (lower case, padded), and a migration link's raw bytes
  // "\x3d\xc6\xca\xa4\x82\x4a\x6d\x28\x87\x67" with SHA256 and eight digits.
  readText(
      "otpauth://totp/x?secret=gezd+gnbv-gy3t+qojq%3D%3D%3D%3D&algorithm=SHA512&digits=8&"
      "period=60\n"
      "otpauth-migration://offline?data=ChUKCj3GyqSCSm0oh2cSAW0gAigCMAI%3D\n");
  ASSERT_EQ(2, list.count);
  ASSERT_EQ(UriRefusal::none, list.items[0].refusal);
  ASSERT_EQ(UriRefusal::none, list.items[1].refusal);
  const ImportedAccount &fromUri = list.items[0].account;
  const ImportedAccount &fromMigration = list.items[1].account;
  ASSERT_EQ(SHA256, fromMigration.algorithm);
  ASSERT_EQ(8, fromMigration.digits);
  for (uint32_t time : {59u, 1111111109u, 2000000000u}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(
        oathtool("--totp=sha512 -b -d 8 -s 60 -N @" + std::to_string(time) + " GEZDGNBVGY3TQOJQ"),
        codeOf(fromUri, time));
    EXPECT_EQ(oathtool("--totp=sha256 -d 8 -s 30 -N @" + std::to_string(time) + " " +
                       hexOf(fromMigration)),
              codeOf(fromMigration, time));
  }
  EXPECT_EQ("3dc6caa4824a6d288767", hexOf(fromMigration));
}

}  // namespace
