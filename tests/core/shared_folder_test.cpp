// The entry file among other users and other programs: a link that another user planted in a
// shared sticky folder is not followed; two programs saving the same file take turns through
// its lock; an export never takes the entry file's place.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/store_test_support.h"
#include "store/rewrite.h"
#include "transfer/export_file.h"

using enum RewriteResult;
using storetest::StoreTest;

namespace {

constexpr uid_t otherUser = 65534;

class SharedFolderTest : public StoreTest {};

// In a folder like /tmp (mode 1777) another user makes a link under the name the user will
// open, to a file of the user's own (here a script). Followed, it would load that file and a
// save would rewrite it with an entry line in it. Links of the user or of the folder's owner
// are followed as ever, and outside such a folder any link is.
TEST_F(SharedFolderTest, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  std::filesystem::create_directory(path("shared"));
  const std::string script = "#!/bin/sh\necho hello\n";
  write("script.sh", script);
  const struct {
    const char *what;
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in a sticky folder all may write to", 01777, otherUser, false},
      {"the user's own link there", 01777, 0, true},
      {"another user's link where only its owner may write", 0755, otherUser, true},
      {"another user's link, the folder writable by all but not sticky", 0777, otherUser, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, chmod(path("shared").c_str(), c.folderMode));
    std::filesystem::remove(path("shared/totp.txt"));
    ASSERT_EQ(0, symlink(path("script.sh").c_str(), path("shared/totp.txt").c_str()));
    ASSERT_EQ(0, lchown(path("shared/totp.txt").c_str(), c.linkOwner, c.linkOwner));
    useDataFile("shared/totp.txt");
    keyState = {};
    char target[dataFilePathSize];
    EXPECT_EQ(c.followed ? LinkResult::ok : LinkResult::untrustedLink,
              resolveLinks(dataFilePath, target));
    if (c.followed) {
      EXPECT_EQ(LoadResult::linesSkipped, loadEntries());
      EXPECT_STREQ("1 invalid line(s) skipped", statusText);
      EXPECT_EQ(path("script.sh"), target);
      continue;
    }
    EXPECT_EQ(LoadResult::untrustedLink, loadEntries());
    EXPECT_NE(nullptr, strstr(statusText, "another user's link")) << statusText;
    EXPECT_EQ(untrustedLink, rewriteLine(0, 0, false, "planted:JBSWY3DP"));
    useKey(0x44);
    EXPECT_EQ(untrustedLink, rewriteAllSealed());
    EXPECT_EQ(script, read("script.sh"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("shared/totp.txt")));
    EXPECT_FALSE(exists("totp.$$$"));
    char text[400];
    rewriteResultText(untrustedLink, text, sizeof text);
    EXPECT_NE(nullptr, strstr(text, "another user")) << text;
  }
}

// The other program holds the file's lock while it saves (here: an edit in place, which the
// identity check alone would answer with fileChanged). A save started meanwhile waits for the
// lock, then works on the file as the other left it: both changes are kept.
TEST_F(SharedFolderTest, SavesOfTwoProgramsTakeTurnsThroughTheFilesLock) {
  write("totp.txt", "a:JBSWY3DP\r\n");
  loadEntries();
  const int other = open(path("totp.txt").c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  std::thread otherSave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const char added[] = "other:MFRGG\r\n";
    EXPECT_EQ(ssize_t(sizeof added - 1), ::write(other, added, sizeof added - 1));
    flock(other, LOCK_UN);
    close(other);
  });
  const RewriteResult result = rewriteLine(0, 0, false, "mine:KRUGS4ZA");
  otherSave.join();
  EXPECT_EQ(ok, result);
  EXPECT_EQ("a:JBSWY3DP\r\nother:MFRGG\r\nmine:KRUGS4ZA\r\n", read("totp.txt"));
  EXPECT_FALSE(exists("totp.$$$"));
}

// The lock goes with the file it was taken on; a save that waited while the other replaced the
// file by a rename opens the new one and locks that.
TEST_F(SharedFolderTest, ASaveThatWaitedFindsTheFileTheOtherPutInPlace) {
  write("totp.txt", "a:JBSWY3DP\r\n");
  loadEntries();
  const int other = open(path("totp.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  std::thread otherSave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write("other.$$$", "a:JBSWY3DP\r\nother:MFRGG\r\n");
    std::filesystem::rename(path("other.$$$"), path("totp.txt"));
    close(other);
  });
  const RewriteResult result = rewriteLine(0, 0, false, "mine:KRUGS4ZA");
  otherSave.join();
  EXPECT_EQ(ok, result);
  EXPECT_EQ("a:JBSWY3DP\r\nother:MFRGG\r\nmine:KRUGS4ZA\r\n", read("totp.txt"));
}

// Export to the entry file would put links in place of every account. Every name of it is
// refused, before anything is written: the path as given, the file behind its link, another
// link to it, a hard link, and the temporary file's name; any other file is written.
TEST_F(SharedFolderTest, AnExportNeverTakesTheEntryFilesPlace) {
  std::filesystem::create_directory(path("real"));
  const std::string file = "a:JBSWY3DP\r\n";
  write("real/keys.txt", file);
  ASSERT_EQ(0, symlink("real/keys.txt", path("totp.txt").c_str()));
  ASSERT_EQ(0, symlink(path("real").c_str(), path("via").c_str()));
  ASSERT_EQ(0, link(path("real/keys.txt").c_str(), path("hard.txt").c_str()));
  ASSERT_EQ(0, symlink(path("real/keys.txt").c_str(), path("other-link.txt").c_str()));
  loadEntries();
  ASSERT_EQ(1, entryTable.count);
  for (const char *name : {"totp.txt", "real/keys.txt", "via/keys.txt", "real/../real/keys.txt",
                           "hard.txt", "other-link.txt", "real/keys.$$$", "via/keys.$$$"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(exportWouldReplaceEntryFile(path(name).c_str()));
    EXPECT_EQ(ExportResult::isEntryFile, exportEntryUris(path(name).c_str()));
    EXPECT_EQ(file, read("real/keys.txt"));
    EXPECT_FALSE(exists("real/keys.$$$"));
  }
  // A relative entry path and an absolute export path name the same file.
  const std::string here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  snprintf(dataFilePath, sizeof dataFilePath, "%s", "totp.txt");
  EXPECT_TRUE(exportWouldReplaceEntryFile(path("real/keys.txt").c_str()));
  std::filesystem::current_path(here);
  useDataFile("totp.txt");
  for (const char *name : {"export.txt", "real/keys.txt.old", "totp.$$$"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(exportWouldReplaceEntryFile(path(name).c_str()));
  }
  EXPECT_EQ(ExportResult::ok, exportEntryUris(path("export.txt").c_str()));
  EXPECT_EQ("otpauth://totp/a?secret=JBSWY3DP\n", read("export.txt"));
  char text[400];
  exportResultText(ExportResult::isEntryFile, "/x/totp.txt", text, sizeof text);
  EXPECT_NE(nullptr, strstr(text, "/x/totp.txt is the entry file")) << text;
}

}  // namespace
