// An HOTP account's counter raised in its line before its code is shown: the name and the
// secret field byte for byte, the options with the next counter, and nothing written when the
// line changed since the load or the counter is at its end.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "store_test_support.h"
#include "otp/base32.h"
#include "store/counter_raise.h"
#include "store/load.h"
#include "vault/master_key.h"

namespace {

class CounterRaiseTest : public storetest::StoreTest {};

// Each raise gives the counter the line held and leaves the next one in it; the table follows
// the file, so that a second raise needs no load in between.
TEST_F(CounterRaiseTest, EachRaiseUsesTheLinesCounterAndWritesTheNext) {
  const struct {
    const char *line, *after;
    uint64_t used;
  } cases[] = {
      {"Bank:JBSWY3DP;SHA1,6,,hotp=17", "Bank:JBSWY3DP;SHA1,6,,hotp=18", 17},
      // Blanks, a colon and the secret's spelling kept; the options in the program's form.
      {"  a: b  :jbsw y3dp ; sha256 , 8 , , HOTP = 0 ", "  a: b  :jbsw y3dp ;SHA256,8,,hotp=1", 0},
      {"near end:JBSWY3DP;,,,hotp=9223372036854775806",
       "near end:JBSWY3DP;SHA1,6,,hotp=9223372036854775807", 9223372036854775806u},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    load(std::string("# first\n") + c.line + "\nafter:JBSWY3DP\n");
    ASSERT_EQ(2, entryTable.count);
    uint64_t used = 99;
    ASSERT_EQ(RewriteResult::ok, raiseCounter(&entryTable.entries[0], &used));
    EXPECT_EQ(c.used, used);
    EXPECT_EQ(std::string("# first\r\n") + c.after + "\r\nafter:JBSWY3DP\r\n", read("totp.txt"));
    // The table holds what the file now holds: a load gives the same entry.
    const Entry raised = entryTable.entries[0];
    loadEntries();
    EXPECT_EQ(raised.counter, entryTable.entries[0].counter);
    EXPECT_EQ(raised.lineHash, entryTable.entries[0].lineHash);
  }
  // Two raises in a row, the second on the table the first left.
  load("Bank:JBSWY3DP;SHA1,6,,hotp=5\n");
  uint64_t first = 0, second = 0;
  ASSERT_EQ(RewriteResult::ok, raiseCounter(&entryTable.entries[0], &first));
  ASSERT_EQ(RewriteResult::ok, raiseCounter(&entryTable.entries[0], &second));
  EXPECT_EQ(5u, first);
  EXPECT_EQ(6u, second);
  EXPECT_EQ("Bank:JBSWY3DP;SHA1,6,,hotp=7\r\n", read("totp.txt"));
}

// A line another program changed since the load (a raise of its own among them) is not
// written over: one of two programs fails, and never do both show one counter's code.
TEST_F(CounterRaiseTest, ALineChangedMeanwhileIsLeftAsItIs) {
  load("Bank:JBSWY3DP;SHA1,6,,hotp=5\n");
  Entry stale = entryTable.entries[0];
  uint64_t used = 0;
  ASSERT_EQ(RewriteResult::ok, raiseCounter(&entryTable.entries[0], &used));
  const std::string afterFirst = read("totp.txt");
  uint64_t staleUsed = 77;
  EXPECT_EQ(RewriteResult::fileChanged, raiseCounter(&stale, &staleUsed));
  EXPECT_EQ(77u, staleUsed);
  EXPECT_EQ(5u, stale.counter);
  EXPECT_EQ(afterFirst, read("totp.txt"));
}

TEST_F(CounterRaiseTest, TheLastCounterGivesNoCodeAndWritesNothing) {
  const std::string file = "end:JBSWY3DP;SHA1,6,,hotp=9223372036854775807\n";
  load(file);
  uint64_t used = 3;
  EXPECT_EQ(RewriteResult::counterAtEnd, raiseCounter(&entryTable.entries[0], &used));
  EXPECT_EQ(3u, used);
  EXPECT_EQ(file, read("totp.txt"));
  char text[256];
  rewriteResultText(RewriteResult::counterAtEnd, text, sizeof text);
  EXPECT_NE(nullptr, strstr(text, "9223372036854775807")) << text;
}

// A sealed secret's field is carried over as it is: no key is needed to raise a counter, and
// the secret opens to the same bytes afterwards.
TEST_F(CounterRaiseTest, ASealedFieldIsKeptByteForByte) {
  for (int i = 0; i < 32; i++) keyState.masterKey[i] = uint8_t(i + 1);
  keyState.encryptionEnabled = true;
  const uint8_t secret[] = {'H', 'e', 'l', 'l', 'o', '!', 0xde, 0xad, 0xbe, 0xef};
  char field[sealedTextSize];
  ASSERT_TRUE(sealSecret(secret, int(sizeof secret), "", field));
  load(std::string("sealed:") + field + ";SHA1,6,,hotp=41\n");
  ASSERT_EQ(1, entryTable.count);
  keyState.encryptionEnabled = false;  // a raise needs no key
  uint64_t used = 0;
  ASSERT_EQ(RewriteResult::ok, raiseCounter(&entryTable.entries[0], &used));
  EXPECT_EQ(41u, used);
  EXPECT_EQ(std::string("sealed:") + field + ";SHA1,6,,hotp=42\r\n", read("totp.txt"));
}

}  // namespace
