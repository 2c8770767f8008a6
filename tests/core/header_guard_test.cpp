// The "#KDF" header against the other program and against odd files: a rewrite refuses a file
// whose password changed since the load (its table and key are the old password's); a
// password change refuses what would lose a salt (two different headers, sealed lines hidden
// after an end-of-file byte), and keeps the file as it was beside it before it writes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/store_test_support.h"
#include "otp/base32.h"
#include "store/kdf_header.h"
#include "store/password_reseal.h"
#include "store/rewrite.h"

using enum RewriteResult;
using storetest::StoreTest;
using storetest::headerLine;

namespace {

class HeaderGuardTest : public StoreTest {
 protected:
  // The key of a salt, as an unlock would derive it; any fixed bytes do here.
  void unlockUnder(uint8_t saltFill) {
    keyState = {};
    ASSERT_TRUE(readKdfHeader());
    ASSERT_EQ(saltFill, keyState.kdfSalt[0]);
    useKey(uint8_t(saltFill + 1));
  }

  // "$" and the sealed secret under the key of a salt.
  std::string sealedUnder(uint8_t saltFill, const char *secret = "Hello") {
    const KeyState saved = keyState;
    useKey(uint8_t(saltFill + 1));
    char text[sealedTextSize];
    EXPECT_TRUE(sealSecret(reinterpret_cast<const uint8_t *>(secret), int(strlen(secret)), "x",
                           text));
    keyState = saved;
    return text;
  }

  bool noBackup() const { return !exists("totp.txt.before-password-change"); }
};

// Another program (kavrin-cli passwd, say) set, changed or removed the password between the
// load and the save. Whatever the save would write, sealed under the old key or in the clear
// beside sealed lines, it refuses and leaves the file as it is. The entry's line itself is not
// touched, so only the header tells.
TEST_F(HeaderGuardTest, EveryRewriteRefusesAFileWhosePasswordChangedSinceTheLoad) {
  const struct {
    const char *what;
    bool sealedBefore;
    std::string after;  // the header part of the file once the other program is done
  } changes[] = {
      {"another salt", true, headerLine(0x22)},
      {"another iteration count", true, headerLine(0x11, 2000)},
      {"a password set", false, headerLine(0x22)},
      {"the password taken away", true, "# no header\r\n"},
  };
  const struct {
    const char *what;
    std::function<RewriteResult(const Entry &)> run;
  } rewrites[] = {
      {"append", [](const Entry &) { return rewriteLine(0, 0, false, "b:JBSWY3DP"); }},
      {"modify", [](const Entry &e) { return rewriteLine(e.lineNumber, e.lineHash, false, "a:MFRGG"); }},
      {"delete", [](const Entry &e) { return rewriteLine(e.lineNumber, e.lineHash, true, ""); }},
      {"append several",
       [](const Entry &) {
         const char *lines[] = {"b:JBSWY3DP", "c:MFRGG"};
         return appendLines(lines, 2);
       }},
      {"password change", [](const Entry &) { return rewriteAllSealed(keyState.masterKey); }},
  };
  for (const auto &change : changes) {
    for (const auto &rewrite : rewrites) {
      SCOPED_TRACE(std::string(change.what) + ", " + rewrite.what);
      const std::string entryLine =
          "a:" + (change.sealedBefore ? sealedUnder(0x11) : std::string("JBSWY3DP")) + "\r\n";
      const std::string before = entryLine + (change.sealedBefore ? headerLine(0x11) : "# none\r\n");
      write("totp.txt", before);
      keyState = {};
      if (change.sealedBefore) unlockUnder(0x11);
      loadEntries();
      ASSERT_EQ(1, entryTable.count);
      const Entry entry = entryTable.entries[0];
      const std::string changed = entryLine + change.after;
      write("totp.txt", changed);
      EXPECT_EQ(fileChanged, rewrite.run(entry));
      EXPECT_EQ(changed, read("totp.txt"));
      EXPECT_FALSE(exists("totp.$$$"));
      EXPECT_TRUE(noBackup());
    }
  }
}

// The header the rewrite compares is the first valid one, as the loader takes it: comments
// that look like headers, and a valid header repeated, change nothing.
TEST_F(HeaderGuardTest, TheSameHeaderAnywhereLetsTheRewriteGoOn) {
  write("totp.txt", "#KDF 0 AAAA\r\n" + headerLine(0x11) + "a:" + sealedUnder(0x11) + "\r\n");
  unlockUnder(0x11);
  loadEntries();
  ASSERT_EQ(1, entryTable.count);
  // Moved below the entry by hand, a second copy of it on top, a broken one between.
  write("totp.txt", headerLine(0x11) + "#KDF x\r\na:" + sealedUnder(0x11) + "\r\n" +
                        headerLine(0x11));
  loadEntries();
  EXPECT_EQ(ok, rewriteLine(0, 0, false, "b:JBSWY3DP"));
  loadEntries();
  EXPECT_EQ(ok, rewriteAllSealed(keyState.masterKey));
  const std::string after = read("totp.txt");
  EXPECT_EQ(0u, after.find(headerLine(0x11))) << "the new header on top: the salt in force";
  EXPECT_EQ(std::string::npos, after.find("#KDF", 5)) << "every other header dropped";
}

// Two files joined hold two headers with different salts: the secrets of the second are opened
// with the first one's key to wrong bytes, and the new header would drop the second salt for
// good. The change is refused, with or without a key in force (without one, the files hold no
// sealed line yet, which would be refused anyway); two equal headers are one.
TEST_F(HeaderGuardTest, APasswordChangeRefusesTwoDifferentHeaders) {
  for (uint8_t secondSalt : {uint8_t(0x22), uint8_t(0x11)}) {
    for (bool withKey : {true, false}) {
      SCOPED_TRACE(std::to_string(secondSalt) + (withKey ? " with key" : " without key"));
      std::filesystem::remove(path("totp.txt.before-password-change"));
      const std::string first = withKey ? sealedUnder(0x11) : "JBSWY3DP";
      const std::string second = withKey ? sealedUnder(secondSalt, "World") : "MFRGG";
      const std::string file = headerLine(0x11) + "a:" + first + "\r\n# second file\r\n" +
                               headerLine(secondSalt) + "b:" + second + "\r\n";
      write("totp.txt", file);
      keyState = {};
      if (withKey) unlockUnder(0x11);
      loadEntries();
      useKey(0x33);
      const RewriteResult result = rewriteAllSealed(withKey ? keyState.masterKey : nullptr);
      if (secondSalt == 0x22) {
        EXPECT_EQ(severalHeaders, result);
        EXPECT_EQ(file, read("totp.txt"));
        EXPECT_TRUE(noBackup());
      } else {
        EXPECT_EQ(ok, result);
      }
      EXPECT_FALSE(exists("totp.$$$"));
    }
  }
  char text[400];
  rewriteResultText(severalHeaders, text, sizeof text);
  EXPECT_NE(nullptr, strstr(text, "more than one #KDF line")) << text;
}

// Lines after an end-of-file byte at a line's start are carried over unread; a sealed secret
// among them would keep the old salt's seal under the new header. The change is refused, with
// or without a key in force; a hidden rest without a sealed secret goes over byte for byte.
TEST_F(HeaderGuardTest, APasswordChangeRefusesSealedSecretsInTheHiddenRest) {
  const struct {
    const char *what;
    std::string hidden;
    RewriteResult result;
  } cases[] = {
      {"a sealed line", "\x1A" "b:" + sealedUnder(0x11) + "\r\n", sealedInHiddenRest},
      {"a sealed line further on, LF only, no line end",
       "\x1A# old\nnotes\n\nc:d:" + sealedUnder(0x11, "0123456789") + ";SHA256", sealedInHiddenRest},
      {"a sealed line after another end-of-file byte",
       "\x1A# a\r\n\x1A" "b:" + sealedUnder(0x11) + "\r\n", sealedInHiddenRest},
      {"plain lines and comments", "\x1A# old\r\nb:JBSWY3DP\r\n\x01\xff", ok},
      {"a field that only looks sealed", "\x1A" "b:$AAAA\r\nc:$not base32\r\n", ok},
  };
  for (const auto &c : cases) {
    for (bool withKey : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (withKey ? ", with key" : ", without key"));
      std::filesystem::remove(path("totp.txt.before-password-change"));
      const std::string file = headerLine(0x11) + "# nothing sealed in view\r\n" + c.hidden;
      write("totp.txt", file);
      keyState = {};
      if (withKey) unlockUnder(0x11);
      loadEntries();
      const KeyState before = keyState;
      useKey(0x33);
      EXPECT_EQ(c.result, rewriteAllSealed(withKey ? before.masterKey : nullptr));
      if (c.result != ok) {
        EXPECT_EQ(file, read("totp.txt"));
        EXPECT_TRUE(noBackup());
      } else {
        const std::string after = read("totp.txt");
        EXPECT_EQ(c.hidden, after.substr(after.size() - c.hidden.size())) << "byte for byte";
      }
      EXPECT_FALSE(exists("totp.$$$"));
    }
  }
  char text[400];
  rewriteResultText(sealedInHiddenRest, text, sizeof text);
  EXPECT_NE(nullptr, strstr(text, "end-of-file")) << text;
}

// No check value tells a mistyped current password: before the change writes, the file as it
// was is kept beside it, byte for byte, the user's alone, and replaced by the next change. A
// change that fails leaves none behind; a link planted at the copy's name is replaced, never
// followed.
TEST_F(HeaderGuardTest, APasswordChangeKeepsTheFileAsItWasBesideIt) {
  const std::string original = "# odd bytes\nplain:JBSWY3DP\r\r\nx\x1A" "y:MFRGG\n\x1A" "hidden\n";
  write("totp.txt", original);
  chmod(path("totp.txt").c_str(), 0644);
  write("victim", "not to be touched\n");
  ASSERT_EQ(0, symlink(path("victim").c_str(), path("totp.txt.before-password-change").c_str()));
  loadEntries();
  ASSERT_EQ(RewriteResult::ok, sealUnderNewPassword("first", 5));
  const std::string backup = path("totp.txt.before-password-change");
  EXPECT_EQ(original, read("totp.txt.before-password-change"));
  struct stat status {};
  ASSERT_EQ(0, lstat(backup.c_str(), &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(0600u, status.st_mode & 07777);
  EXPECT_EQ(geteuid(), status.st_uid);
  EXPECT_EQ("not to be touched\n", read("victim"));
  EXPECT_EQ(0644u, modeOf("totp.txt"));
  EXPECT_EQ(std::string(backupFilePath), backup);
  char text[400];
  backupCopyText(text, sizeof text);
  EXPECT_NE(nullptr, strstr(text, backup.c_str())) << text;

  // The next change keeps the file the first one wrote.
  const std::string sealedOnce = read("totp.txt");
  loadEntries();
  ASSERT_EQ(RewriteResult::ok, sealUnderNewPassword("second", 6));
  EXPECT_EQ(sealedOnce, read("totp.txt.before-password-change"));

  // A change that fails keeps nothing new.
  std::filesystem::remove(backup);
  loadEntries();
  write("totp.txt", "# edited elsewhere\r\n" + read("totp.txt"));
  EXPECT_EQ(fileChanged, sealUnderNewPassword("third", 5));
  EXPECT_FALSE(exists("totp.txt.before-password-change"));
  EXPECT_FALSE(exists("totp.txt.before-password-change.$$$"));
  EXPECT_FALSE(exists("totp.$$$"));
}

}  // namespace
