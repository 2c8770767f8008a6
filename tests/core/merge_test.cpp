// Merging a sync program's conflict copy into the entry file: what each account of the copy
// becomes, the one rewrite that adds them, sealed secrets under the same and another password,
// and when the copy is removed or kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/store_test_support.h"
#include "otp/base32.h"
#include "store/entry_line.h"
#include "store/kdf_header.h"
#include "store/whole_names.h"
#include "transfer/merge_plan.h"
#include "transfer/merge_read.h"
#include "transfer/merge_write.h"
#include "vault/password_key.h"
#include "vault/pbkdf2.h"

using storetest::StoreTest;
using storetest::headerLine;

namespace {

MergeList list;  // global for its size
const std::string copyName = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
const std::string otherCopyName = "totp (conflicted copy 2024-01-02 030405).txt";

class MergeTest : public StoreTest {
 protected:
  void TearDown() override {
    clearMergeList(&list);
    StoreTest::TearDown();
  }

  // The entry file loaded as the window loads it, unlocked with password when it has a header.
  void loadFile(const std::string &bytes, const char *password = nullptr) {
    write("totp.txt", bytes);
    keyState = {};
    loadEntries();
    if (adoptKdfHeader(loadedKdfHeader)) {
      ASSERT_NE(nullptr, password);
      deriveMasterKeyFrom(password, strlen(password));
      loadEntries();
    }
  }

  // "$" and secret sealed under the key of password with the header of saltFill.
  static std::string sealedWith(const char *password, uint8_t saltFill, uint32_t iterations,
                                const char *secret) {
    const KeyState saved = keyState;
    uint8_t salt[16];
    memset(salt, saltFill, sizeof salt);
    pbkdf2HmacSha256(reinterpret_cast<const uint8_t *>(password), strlen(password), salt, 16,
                     iterations, keyState.masterKey);
    char text[sealedTextSize];
    EXPECT_TRUE(
        sealSecret(reinterpret_cast<const uint8_t *>(secret), int(strlen(secret)), "x", text));
    keyState = saved;
    return text;
  }

  // Reads and plans the copies named, each with its password.
  void plan(const std::vector<std::pair<std::string, const char *>> &copies) {
    clearMergeList(&list);
    for (const auto &[name, password] : copies) {
      const int index = inspectMergeCopy(&list, path(name).c_str());
      ASSERT_GE(index, 0);
      readMergeCopy(&list, index, password, password ? strlen(password) : 0);
    }
    const char *names[maxEntries];
    ASSERT_EQ(RewriteResult::ok, readWholeNames(names));
    planMerge(&list, entryTable, names);
  }

  static std::vector<std::string> rows() {
    std::vector<std::string> result;
    for (int i = 0; i < list.count; i++) {
      char text[1200];
      mergeActionText(list, list.items[i], list.items[i].otherName, text, sizeof text);
      result.push_back(std::string(list.items[i].account.name) + ": " + text);
    }
    return result;
  }

  // The secret field of line number of the entry file.
  std::string fieldOfLine(int number) const {
    std::string bytes = read("totp.txt");
    size_t start = 0;
    for (int i = 1; i < number; i++) start = bytes.find('\n', start) + 1;
    std::string line = bytes.substr(start, bytes.find('\n', start) - start);
    return line.substr(line.rfind(':') + 1);
  }
};

using Rows = std::vector<std::string>;

TEST_F(MergeTest, EachAccountIsAddedOrPresentOrAddedUnderAFreeNameOrRefused) {
  loadFile("# my accounts\na:JBSWY3DP\nb:JBSWY3DP;SHA256,8,60\nb (2):GEZDGNBV\nc:MFRGGZDF\n");
  write(copyName,
        "a:JBSWY3DP\n"              // the same
        "b:JBSWY3DP;SHA256,8,30\n"  // the name taken by other options, and "b (2)" too
        "c:MFRGGZDFMFRGGZDF\n"      // the name taken by another secret
        "renamed:GEZDGNBV\n"        // the secret of "b (2)" under another name
        "new:ONSWG4TFOQ\n"          // not in the file
        "broken:JBSW1\n"            // the loader refuses it
        "  \n# a comment\n");
  plan({{copyName, nullptr}});
  EXPECT_EQ((Rows{"a: already present", "b: add as b (3)", "c: add as c (2)",
                  "renamed: already present as b (2)", "new: add",
                  "broken: refused: the secret is not base32"}),
            rows());
  EXPECT_EQ(6, list.items[5].lineNumber);
  EXPECT_EQ(CopyFate::keptRefused, list.copies[0].fate);
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ(
      "# my accounts\r\na:JBSWY3DP\r\nb:JBSWY3DP;SHA256,8,60\r\nb (2):GEZDGNBV\r\n"
      "c:MFRGGZDF\r\nb (3):JBSWY3DP;SHA256,8,30\r\nc (2):MFRGGZDFMFRGGZDF\r\n"
      "new:ONSWG4TFOQ\r\n",
      read("totp.txt"));
  removeMergedCopies(&list);
  EXPECT_TRUE(exists(copyName)) << "a refused line keeps the copy";
}

// An HOTP line whose counter moved on in the copy is the account the file holds; an HOTP line
// with a TOTP account's secret is another account. Steam and HOTP lines are added with their
// options, the counter included.
TEST_F(MergeTest, HotpAndSteamLinesKeepTheirKindAndCounter) {
  loadFile("h:JBSWY3DP;SHA1,6,,hotp=5\nt:GEZDGNBV\n");
  write(copyName,
        "h:JBSWY3DP;SHA1,6,,hotp=9\n"
        "new:ONSWG4TFOQ;SHA256,8,,hotp=3\n"
        "s:MFRGGZDF;STEAM\n"
        "t2:GEZDGNBV;SHA1,6,,hotp=0\n"
        "s2:MFRGGZDF;STEAM\n");
  plan({{copyName, nullptr}});
  EXPECT_EQ((Rows{"h: already present", "new: add", "s: add", "t2: add",
                  "s2: already present as s"}),
            rows());
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ(
      "h:JBSWY3DP;SHA1,6,,hotp=5\r\nt:GEZDGNBV\r\nnew:ONSWG4TFOQ;SHA256,8,,hotp=3\r\n"
      "s:MFRGGZDF;STEAM\r\nt2:GEZDGNBV;SHA1,6,,hotp=0\r\n",
      read("totp.txt"));
}

// Two copies that bring the same new account add it once; a copy whose every account is taken
// is removed after the write, and one that changed since it was read is not.
TEST_F(MergeTest, CopiesMergedTogetherAddAnAccountOnceAndAreRemovedOnlyUnchanged) {
  loadFile("a:JBSWY3DP\n");
  write(copyName, "a:JBSWY3DP\nn:ONSWG4TFOQ\n");
  write(otherCopyName, "n:ONSWG4TFOQ\nn:GEZDGNBV\n");
  plan({{copyName, nullptr}, {otherCopyName, nullptr}});
  EXPECT_EQ((Rows{"a: already present", "n: add", "n: already present", "n: add as n (2)"}),
            rows());
  EXPECT_EQ(CopyFate::toRemove, list.copies[0].fate);
  EXPECT_EQ(CopyFate::toRemove, list.copies[1].fate);
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  write(otherCopyName, "n:ONSWG4TFOQ\nn:GEZDGNBV\nlater:MFRGGZDF\n");  // a sync meanwhile
  removeMergedCopies(&list);
  EXPECT_FALSE(exists(copyName));
  EXPECT_EQ(CopyFate::removed, list.copies[0].fate);
  EXPECT_TRUE(exists(otherCopyName));
  EXPECT_EQ(CopyFate::keptChanged, list.copies[1].fate);
  EXPECT_EQ("a:JBSWY3DP\r\nn:ONSWG4TFOQ\r\nn (2):GEZDGNBV\r\n", read("totp.txt"));
}

// The accounts are appended, so what another program saved meanwhile stays; a password it set
// meanwhile makes the write refuse, as every rewrite does.
TEST_F(MergeTest, TheWriteKeepsWhatWasSavedMeanwhileAndRefusesANewPassword) {
  loadFile("a:JBSWY3DP\n");
  write(copyName, "n:ONSWG4TFOQ\n");
  plan({{copyName, nullptr}});
  write("totp.txt", "z:GEZDGNBV\n");
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ("z:GEZDGNBV\r\nn:ONSWG4TFOQ\r\n", read("totp.txt"));
  const std::string sealed =
      headerLine(0x51, 1000) + "z:" + sealedWith("pw", 0x51, 1000, "x") + "\n";
  write("totp.txt", sealed);
  EXPECT_NE(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ(sealed, read("totp.txt"));
}

TEST_F(MergeTest, AccountsPastTheListsRoomAreNotAddedAndKeepTheCopy) {
  std::string file, copy;
  for (int i = 0; i < maxEntries - 1; i++) file += "e" + std::to_string(i) + ":JBSWY3DP\n";
  loadFile(file);
  write(copyName, "x:GEZDGNBV\ny:ONSWG4TFOQ\n");
  plan({{copyName, nullptr}});
  EXPECT_EQ((Rows{"x: add", "y: no room: the list holds 100 entries"}), rows());
  EXPECT_EQ(CopyFate::keptNoRoom, list.copies[0].fate);
}

// Same header: the sealed field goes into the file as the copy has it, and the plan compares the
// opened secrets.
TEST_F(MergeTest, ASealedCopyUnderTheSameHeaderGivesItsFieldsByteForByte) {
  const std::string header = headerLine(0x21, 1000);
  const std::string a = sealedWith("pw", 0x21, 1000, "Hello");
  const std::string aAgain = sealedWith("pw", 0x21, 1000, "Hello");  // another nonce
  const std::string n = sealedWith("pw", 0x21, 1000, "New secret");
  loadFile(header + "a:" + a + "\n", "pw");
  write(copyName, header + "a:" + aAgain + "\nn:" + n + ";SHA256,8,30\nplain:GEZDGNBV\n");
  plan({{copyName, nullptr}});
  EXPECT_FALSE(mergeCopyNeedsPassword(list.copies[0]));
  EXPECT_EQ((Rows{"a: already present", "n: add", "plain: add"}), rows());
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ(n + ";SHA256,8,30\r", fieldOfLine(3));
  loadEntries();
  ASSERT_EQ(3, entryTable.count);
  EXPECT_EQ(5, entryTable.entries[2].secretLength) << "the plain secret sealed under the key";
  EXPECT_EQ('$', fieldOfLine(4)[0]);
  removeMergedCopies(&list);
  EXPECT_FALSE(exists(copyName));
}

struct OtherKeyCase {
  const char *name;
  const char *password;  // the copy's, as given
  Rows rows;
  CopyFate fate;
  int added;  // entries the file gains
};

// Another header: the copy's own password opens its secrets, sealed anew under the key in force.
// Without it nothing sealed is written; with a wrong one the names are listed and the copy is
// kept unless one of its secrets opened to one the file holds.
TEST_F(MergeTest, ACopyUnderAnotherPasswordIsOpenedWithItAndSealedAnew) {
  const OtherKeyCase cases[] = {
      {"right", "old", {"a: already present", "n: add"}, CopyFate::toRemove, 1},
      {"none",
       nullptr,
       {"a: refused: sealed under the copy's password, which was not given",
        "n: refused: sealed under the copy's password, which was not given"},
       CopyFate::keptRefused,
       0},
      {"wrong", "olt", {"a: add as a (2)", "n: add"}, CopyFate::keptUnchecked, 2},
  };
  for (const OtherKeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        headerLine(0x31, 1000) + "a:" + sealedWith("new", 0x31, 1000, "Hello") + "\n";
    loadFile(file, "new");
    write(copyName, headerLine(0x32, 2000) + "a:" + sealedWith("old", 0x32, 2000, "Hello") +
                        "\nn:" + sealedWith("old", 0x32, 2000, "New secret") + "\n");
    clearMergeList(&list);
    const int index = inspectMergeCopy(&list, path(copyName).c_str());
    EXPECT_TRUE(mergeCopyNeedsPassword(list.copies[index]));
    plan({{copyName, c.password}});
    EXPECT_EQ(c.rows, rows());
    EXPECT_EQ(c.fate, list.copies[0].fate);
    ASSERT_EQ(RewriteResult::ok, writeMerge(list));
    loadEntries();
    ASSERT_EQ(1 + c.added, entryTable.count);
    if (std::string(c.name) == "right") {
      EXPECT_EQ("New secret", std::string(reinterpret_cast<char *>(entryTable.entries[1].secret),
                                          size_t(entryTable.entries[1].secretLength)));
    }
  }
}

// A plain file takes a sealed copy's accounts in the clear, once the copy's password opened them.
TEST_F(MergeTest, APlainFileTakesASealedCopysSecretsPlain) {
  loadFile("a:JBSWY3DP\n");
  write(copyName, headerLine(0x41, 1000) + "a:" + sealedWith("old", 0x41, 1000, "Hello") +
                      "\nn:" + sealedWith("old", 0x41, 1000, "New secret") + "\n");
  plan({{copyName, "old"}});
  EXPECT_EQ((Rows{"a: already present", "n: add"}), rows());
  EXPECT_EQ(CopyFate::toRemove, list.copies[0].fate);
  ASSERT_EQ(RewriteResult::ok, writeMerge(list));
  EXPECT_EQ("a:JBSWY3DP\r\nn:JZSXOIDTMVRXEZLU\r\n", read("totp.txt"));
}

TEST_F(MergeTest, ACopyGoneOrReplacedByALinkIsNotRead) {
  loadFile("a:JBSWY3DP\n");
  clearMergeList(&list);
  const int index = inspectMergeCopy(&list, path(copyName).c_str());
  EXPECT_EQ(CopyRead::missing, list.copies[index].read);
  write("elsewhere.txt", "n:ONSWG4TFOQ\n");
  ASSERT_EQ(0, symlink(path("elsewhere.txt").c_str(), path(copyName).c_str()));
  EXPECT_EQ(CopyRead::notRegular, readMergeCopy(&list, index, nullptr, 0));
  EXPECT_EQ(0, list.count);
}

}  // namespace

namespace {

// More lines than one merge lists: those listed are planned, the copy is kept whole.
TEST_F(MergeTest, ACopyWithMoreLinesThanAMergeListsIsKept) {
  loadFile("a:JBSWY3DP\n");
  std::string copy;
  for (int i = 0; i < maxMergeCount + 3; i++) copy += "a:JBSWY3DP\n";
  write(copyName, copy);
  plan({{copyName, nullptr}});
  EXPECT_EQ(maxMergeCount, list.count);
  EXPECT_EQ(3, list.copies[0].more);
  EXPECT_EQ(CopyFate::keptNotAllRead, list.copies[0].fate);
}

}  // namespace
