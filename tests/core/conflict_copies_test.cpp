// The conflict copies of the entry file: which names are copies' names, and what of the folder
// is listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/store_test_support.h"
#include "store/conflict_copies.h"

namespace {

using storetest::StoreTest;
using namespace std::string_literals;

// One row holds the entry file's name, a name found beside it and the answer expected of
// conflictCopyName. The kind counts only where copy is true, so the rows for other names leave it
// as {}.
struct NameCase {
  const char *entry;
  const char *candidate;
  bool copy;
  ConflictKind kind;
};

// The mark of a copy goes before the last extension: "a.b.txt" gives "a.b" + mark + ".txt". "totp"
// has no extension and the only dot of ".totp" is its first character, so there the mark ends the
// name. Most refused rows spoil one part of an accepted name, which pins the rule for that part: a
// Syncthing device has exactly seven characters, and a Dropbox number in brackets may be 1 or 12
// but not 0 or 1234.
const NameCase nameCases[] = {
    // Syncthing
    {"totp.txt", "totp.sync-conflict-20240102-030405-ABCDEF7.txt", true, ConflictKind::syncthing},
    {"totp", "totp.sync-conflict-20240102-030405-ABCDEF7", true, ConflictKind::syncthing},
    {"a.b.txt", "a.b.sync-conflict-20241231-235959-Z9Z9Z9Z.txt", true, ConflictKind::syncthing},
    {"totp.txt", "totp.sync-conflict-20240102-030405.txt", false, {}},           // no device
    {"totp.txt", "totp.sync-conflict-20240102-030405-.txt", false, {}},          // empty device
    {"totp.txt", "totp.sync-conflict-20240102-030405-ABCDEF.txt", false, {}},    // six
    {"totp.txt", "totp.sync-conflict-20240102-030405-ABCDEFGH.txt", false, {}},  // eight
    {"totp.txt", "totp.sync-conflict-20240102-030405-abcdefg.txt", false, {}},   // lower case
    {"totp.txt", "totp.sync-conflict-20241302-030405-ABCDEF7.txt", false, {}},   // month 13
    {"totp.txt", "totp.sync-conflict-20240100-030405-ABCDEF7.txt", false, {}},   // day 0
    {"totp.txt", "totp.sync-conflict-20240102-240405-ABCDEF7.txt", false, {}},   // hour 24
    {"totp.txt", "totp.sync-conflict-2024010-030405-ABCDEF7.txt", false, {}},    // 7 digits
    {"totp.txt", "totp.sync-conflict-2024O102-030405-ABCDEF7.txt", false, {}},   // letter O
    {"totp.txt", "totx.sync-conflict-20240102-030405-ABCDEF7.txt", false, {}},   // other stem
    {"totp.txt", "totp.sync-conflict-20240102-030405-ABCDEF7.md", false, {}},    // other ext
    {"totp.txt", "totp.txt.sync-conflict-20240102-030405-ABCDEF7", false, {}},   // ext moved
    {"totp.txt", "xtotp.sync-conflict-20240102-030405-ABCDEF7.txt", false, {}},  // more before
    // Nextcloud
    {"totp.txt", "totp (conflicted copy 2024-01-02 030405).txt", true, ConflictKind::nextcloud},
    {"totp.txt", "totp (conflicted copy someuser 2024-01-02 030405).txt", true,
     ConflictKind::nextcloud},
    {"totp", "totp (conflicted copy 2024-01-02 030405)", true, ConflictKind::nextcloud},
    {".totp", ".totp (conflicted copy 2024-01-02 030405)", true, ConflictKind::nextcloud},
    {"totp.txt", "totp (conflicted copy).txt", false, {}},                  // no date
    {"totp.txt", "totp (conflicted copy 2024-01-02).txt", false, {}},       // no time
    {"totp.txt", "totp (conflicted copy 2024-01-02 0304).txt", false, {}},  // short time
    {"totp.txt", "totp (conflicted copy 2024-01-32 030405).txt", false, {}},
    {"totp.txt", "totp (conflicted copy 2024/01/02 030405).txt", false, {}},
    {"totp.txt", "totp (conflicted copy jo(x) 2024-01-02 030405).txt", false, {}},
    {"totp.txt", "totp (conflicted copy 2024-01-02 030405.txt", false, {}},  // no ")"
    {"totp.txt", "totp(conflicted copy 2024-01-02 030405).txt", false, {}},  // no blank
    // Dropbox
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02).txt", true, ConflictKind::dropbox},
    {"totp.txt", "totp (laptop's old one's conflicted copy 2024-01-02).txt", true,
     ConflictKind::dropbox},
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02) (1).txt", true, ConflictKind::dropbox},
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02) (12).txt", true,
     ConflictKind::dropbox},
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02) (0).txt", false, {}},
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02) (1234).txt", false, {}},
    {"totp.txt", "totp ('s conflicted copy 2024-01-02).txt", false, {}},  // no one
    {"totp.txt", "totp (laptop's conflicted copy).txt", false, {}},       // no date
    {"totp.txt", "totp (laptop's conflicted copy 2024-00-02).txt", false, {}},
    {"totp.txt", "totp (Jo conflicted copy 2024-01-02).txt", false, {}},
    {"totp.txt", "totp (laptop's conflicted copy 2024-01-02)x.txt", false, {}},
    // Neither
    {"totp.txt", "totp.txt", false, {}},
    {"totp.txt", "totp.txt.$$$", false, {}},
    {"totp.txt", "totp.txt.before-password-change", false, {}},
    {"totp.txt", "totp.sync-conflict-20240102-030405-ABCDEF7.txt.tmp", false, {}},
};

TEST(ConflictCopyNameTest, TellsCopiesFromNamesThatAlmostMatch) {
  for (const NameCase &c : nameCases) {
    // Preset to dropbox, so that a Syncthing or Nextcloud row passes only if the call really
    // stores its kind.
    ConflictKind kind = ConflictKind::dropbox;
    EXPECT_EQ(c.copy, conflictCopyName(c.entry, c.candidate, &kind)) << c.candidate;
    // For a name that is no copy only the false answer is checked; what the call leaves in kind is
    // not part of the rule.
    if (c.copy) {
      EXPECT_EQ(int(c.kind), int(kind)) << c.candidate;
    }
  }
}

class ConflictCopiesTest : public StoreTest {};

// Six names besides totp.txt are put in the folder and three are to be listed. The others fail for
// one reason each: an impossible month, a directory, a symbolic link.
TEST_F(ConflictCopiesTest, ListsRegularFilesOfTheUserSortedWithTheFolderOfThePath) {
  write("totp.txt", "a:JBSWY3DP\n");
  write("totp (laptop's conflicted copy 2024-01-02).txt", "");
  write("totp.sync-conflict-20240102-030405-ABCDEF7.txt", "");
  write("totp (conflicted copy 2024-01-02 030405).txt", "");
  write("totp.sync-conflict-20241302-030405-ABCDEF7.txt", "");  // no real date
  // DIRECTO is seven capitals, a well-formed device, so the name itself passes and only the file
  // type can keep it out. SYMLINK below is built the same way.
  std::filesystem::create_directory(path("totp.sync-conflict-20240102-030405-DIRECTO.txt"));
  // The link leads to a regular file, so a search that followed links would list it as a fourth
  // copy.
  ASSERT_EQ(0, symlink(path("totp.txt").c_str(),
                       path("totp.sync-conflict-20240102-030405-SYMLINK.txt").c_str()));
  ConflictCopies found;
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  ASSERT_EQ(3, found.count);
  // The directory, the link and the bad date are dropped without a trace: more and foreign count
  // other things and must stay 0.
  EXPECT_EQ(0, found.more);
  EXPECT_EQ(0, found.foreign);
  // The order is that of the bytes in the names, not of writing: "(c" comes before "(l", and the
  // blank after "totp" (0x20) before the dot (0x2E), which puts the Syncthing copy last.
  EXPECT_EQ(path("totp (conflicted copy 2024-01-02 030405).txt"), found.copies[0].path);
  EXPECT_EQ(path("totp (laptop's conflicted copy 2024-01-02).txt"), found.copies[1].path);
  EXPECT_EQ("totp.sync-conflict-20240102-030405-ABCDEF7.txt"s, found.copies[2].name);
  EXPECT_EQ(ConflictKind::syncthing, found.copies[2].kind);
}

TEST_F(ConflictCopiesTest, KeepsTheFirstNamesAndCountsTheRest) {
  // Runs from i = 39 down to 0, so the files are made in the reverse of their name order, with
  // times from 030449 down to 030410. Adding 10 keeps the seconds at two digits and below 60.
  for (int i = 40; i-- > 0;)
    write("totp.sync-conflict-20240102-0304" + std::to_string(10 + i) + "-ABCDEF7.txt", "");
  ConflictCopies found;
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  ASSERT_EQ(maxConflictCopies, found.count);
  // Copies beyond the limit are not lost silently: count and more together make up the 40 written.
  EXPECT_EQ(40 - maxConflictCopies, found.more);
  EXPECT_EQ("totp.sync-conflict-20240102-030410-ABCDEF7.txt"s, found.copies[0].name);
  // The last name kept ends its time in 41, which is i = 31. The check thus holds only while
  // maxConflictCopies is 32, with 8 left for more. A change of the limit needs a change here.
  EXPECT_EQ("totp.sync-conflict-20240102-030441-ABCDEF7.txt"s,
            found.copies[maxConflictCopies - 1].name);
}

// Both the folder and the stem come from the link's target. Two decoys lie beside the link, one
// named after the target and one after the link, and neither may be found.
TEST_F(ConflictCopiesTest, LooksBesideTheFileTheEntryLinkLeadsTo) {
  std::filesystem::create_directory(path("sync"));
  write("sync/totp.txt", "a:JBSWY3DP\n");
  write("sync/totp.sync-conflict-20240102-030405-ABCDEF7.txt", "");
  write("totp.sync-conflict-20240102-030405-BESIDE7.txt", "");
  // The target is a relative path, which the system resolves from the folder the link is in, not
  // from the working directory.
  ASSERT_EQ(0, symlink("sync/totp.txt", path("link.txt").c_str()));
  write("link.sync-conflict-20240102-030405-ABCDEF7.txt", "");
  useDataFile("link.txt");
  ConflictCopies found;
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  ASSERT_EQ(1, found.count);
  EXPECT_EQ(path("sync/totp.sync-conflict-20240102-030405-ABCDEF7.txt"), found.copies[0].path);
}

// An existing folder without copies is a success with count 0, while a folder that does not exist
// gives folderUnreadable. A caller must look at the result before it trusts the count.
TEST_F(ConflictCopiesTest, NoCopiesAndNoFolderAreToldApart) {
  write("totp.txt", "a:JBSWY3DP\n");
  ConflictCopies found;
  EXPECT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  EXPECT_EQ(0, found.count);
  useDataFile("missing/totp.txt");
  EXPECT_EQ(ConflictSearch::folderUnreadable, findConflictCopies(&found));
}

// Another user's file in a shared folder is counted, never listed or opened; only root can
// make one here.
TEST_F(ConflictCopiesTest, AnotherUsersCopyIsNeitherListedNorOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string name = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
  write(name, "a:JBSWY3DP\n");
  // chown takes plain numbers, so no account with this id has to exist. If the call failed, the
  // file would stay the tester's own and the checks below would mean nothing, hence ASSERT.
  ASSERT_EQ(0, chown(path(name).c_str(), 12345, 12345));
  ConflictCopies found;
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  EXPECT_EQ(0, found.count);
  EXPECT_EQ(1, found.foreign);
  FILE *file = nullptr;
  struct stat status;
  // The test runs as root, whom file permissions do not stop from reading. The refusal must
  // therefore come from the owner of the file and not from a failed open.
  EXPECT_EQ(CopyOpen::foreign, openConflictCopy(path(name).c_str(), &file, &status));
  EXPECT_EQ(nullptr, file);
}

// One name goes through three states, a link, nothing, then a regular file, and openConflictCopy
// has an answer of its own for each.
TEST_F(ConflictCopiesTest, OpensNoLinkAndNoticesAChangedCopy) {
  const std::string name = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
  write("other.txt", "a:JBSWY3DP\n");
  ASSERT_EQ(0, symlink(path("other.txt").c_str(), path(name).c_str()));
  FILE *file = nullptr;
  struct stat status;
  EXPECT_EQ(CopyOpen::notRegular, openConflictCopy(path(name).c_str(), &file, &status));
  // This removes the link and not other.txt. Were the link still there, the write below would go
  // through it into other.txt.
  std::filesystem::remove(path(name));
  EXPECT_EQ(CopyOpen::missing, openConflictCopy(path(name).c_str(), &file, &status));
  write(name, "a:JBSWY3DP\n");
  ASSERT_EQ(CopyOpen::opened, openConflictCopy(path(name).c_str(), &file, &status));
  // The caller owns the opened file and closes it. The status filled in by the open outlives it
  // and serves as the snapshot for sameConflictCopy.
  fclose(file);
  EXPECT_TRUE(sameConflictCopy(path(name).c_str(), status));
  // One line longer than before, 22 bytes instead of 11, so the change shows in the size even if
  // both writes get the same time stamp.
  write(name, "a:JBSWY3DP\nb:JBSWY3DP\n");
  EXPECT_FALSE(sameConflictCopy(path(name).c_str(), status));
}

// The window tells of each copy once: not again at the next load, but again when a new conflict
// takes a name that was told of before.
TEST_F(ConflictCopiesTest, EachCopyIsToldOfOnce) {
  const std::string name = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
  // The memory of what was told starts empty and is carried through all the searches below, while
  // found is filled anew by each.
  ToldCopies told{};
  ConflictCopies found;
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  EXPECT_EQ(-1, firstUntoldCopy(found, &told));
  write(name, "a:JBSWY3DP\n");
  write("totp (conflicted copy 2024-01-02 030405).txt", "b:JBSWY3DP\n");
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  // In name order the Nextcloud copy is index 0 and the Syncthing copy index 1.
  EXPECT_EQ(0, firstUntoldCopy(found, &told));
  // Copy 1 was never returned, yet nothing is left to tell: one call marks all the copies found as
  // told, not just the one whose index it gives.
  EXPECT_EQ(-1, firstUntoldCopy(found, &told));
  write("replacement", "c:JBSWY3DP\n");
  // The rename puts a different file under the old name, with a content of the same length.
  // Neither name nor size tells it from the copy before, yet it must count as new.
  std::filesystem::rename(path("replacement"), path(name));
  ASSERT_EQ(ConflictSearch::ok, findConflictCopies(&found));
  // Index 0 is unchanged and stays told, so the first untold copy is now the replaced one.
  EXPECT_EQ(1, firstUntoldCopy(found, &told));
  EXPECT_EQ(name, found.copies[1].name);
}

}  // namespace
