// kavrin-cli's conflicts and merge as processes: the rows on standard output, the exit status,
// the entry file's bytes after, and which conflict copies are left. Codes checked by oathtool.
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_support.h"

using namespace clitest;

namespace {
class CliMergeTest : public CliTest {
 protected:
  // Adds links to the file name, sealed under password when it has a header.
  void addLinks(const std::string &name, const std::string &password, const std::string &links) {
    const Outcome added =
        run({"-f", name, "--password-stdin", "add", "-"}, password + "\n" + links);
    ASSERT_EQ(0, added.status) << added.err;
  }
};

const std::string copyName = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
const std::string otherCopyName = "totp (conflicted copy 2024-01-02 030405).txt";
const std::string entryFile = "# mine\r\na:JBSWY3DP\r\nb:GEZDGNBV\r\n";
// A header other than testHeader: another salt, so another key for any password.
const std::string otherHeader = "#KDF 1000 MFRGGZDFMZTWQ2LKNNWG23TPOA\r\n";

// The last line's secret field and options, as the file holds them.
std::string lastField(const std::string &bytes) {
  const size_t end = bytes.rfind("\r\n");
  const size_t start = bytes.rfind('\n', end - 1) + 1;
  const std::string line = bytes.substr(start, end - start);
  return line.substr(line.rfind(':') + 1);
}

// A dry run prints the rows and writes nothing; the merge prints the same rows, adds in one
// rewrite and removes the copy; after it nothing is left to merge.
TEST_F(CliMergeTest, APlainCopyIsMergedAndRemoved) {
  write(entryFile);
  write("a:JBSWY3DP\r\nb:MFRGGZDF\r\nc:ONSWG4TFOQ;SHA256,8,60\r\nb2:GEZDGNBV\r\n", copyName);
  const std::string rows =
      "a: already present\nb: add as b (2)\nc: add\nb2: already present as b\n";
  const Outcome listed = run({"conflicts"});
  EXPECT_EQ(0, listed.status);
  EXPECT_EQ(copyName + "\n", listed.out);
  const Outcome dry = run({"merge", "--dry-run"});
  EXPECT_EQ(0, dry.status) << dry.err;
  EXPECT_EQ(rows, dry.out);
  EXPECT_EQ(entryFile, read());
  EXPECT_TRUE(exists(copyName));
  const Outcome merged = run({"merge"});
  EXPECT_EQ(0, merged.status) << merged.err;
  EXPECT_EQ(rows, merged.out);
  EXPECT_EQ(entryFile + "b (2):MFRGGZDF\r\nc:ONSWG4TFOQ;SHA256,8,60\r\n", read());
  EXPECT_FALSE(exists(copyName));
  const Outcome again = run({"merge"});
  EXPECT_EQ(0, again.status);
  EXPECT_EQ("", again.out);
  EXPECT_NE(std::string::npos, again.err.find("no conflict copies")) << again.err;
  EXPECT_EQ("", run({"conflicts"}).out);
}

// Several copies: each one's rows after a line naming it. A copy with a refused line is kept
// and the status says so; the other is merged and removed.
TEST_F(CliMergeTest, ACopyWithARefusedLineIsKept) {
  write(entryFile);
  write("c:ONSWG4TFOQ\r\nno colon here\r\nd:JBSWY3D1\r\n", copyName);
  write("e:MFRGGZDF\r\n", otherCopyName);
  const Outcome merged = run({"merge"});
  EXPECT_EQ(1, merged.status);
  EXPECT_EQ("# " + otherCopyName + "\ne: add\n# " + copyName +
                "\nc: add\nLine 2: refused: no \":\" between the name and the secret\n"
                "d: refused: the secret is not base32\n",
            merged.out);
  EXPECT_NE(std::string::npos,
            merged.err.find(copyName + ": kept: it holds lines that were refused"))
      << merged.err;
  EXPECT_EQ(entryFile + "e:MFRGGZDF\r\nc:ONSWG4TFOQ\r\n", read());
  EXPECT_TRUE(exists(copyName));
  EXPECT_FALSE(exists(otherCopyName));
}

// The same header: the copy's sealed field goes into the file byte for byte.
TEST_F(CliMergeTest, ASealedCopyUnderTheSameHeaderGivesItsFieldsByteForByte) {
  write(testHeader);
  addLinks("totp.txt", testPassword, "otpauth://totp/a?secret=JBSWY3DPEHPK3PXP\n");
  write(read(), copyName);
  addLinks(copyName, testPassword, "otpauth://totp/n?secret=GEZDGNBVGY3TQOJQ&digits=8\n");
  const std::string before = read();
  const std::string copyField = lastField(read(copyName));
  ASSERT_EQ('$', copyField[0]);
  const Outcome merged = run({"--password-stdin", "merge"}, testPassword + "\n");
  EXPECT_EQ(0, merged.status) << merged.err;
  EXPECT_EQ("a: already present\nn: add\n", merged.out);
  EXPECT_EQ(copyField, lastField(read()));
  EXPECT_FALSE(exists(copyName));
  EXPECT_EQ(0u, read().find(before));
}

struct OtherKeyCase {
  const char *name;
  std::string input;  // after the master password
  int status;
  const char *rows;
  bool copyKept;
};

// Another header: the copy's password opens its secrets, which are sealed anew under the master
// password, and the codes are oathtool's. A wrong one lists the names, adds what it opened to and
// keeps the copy, since none of its secrets is one the file holds; none given writes nothing.
TEST_F(CliMergeTest, ACopyUnderAnotherPasswordAsksForItAfterTheMasterPassword) {
  const OtherKeyCase cases[] = {
      {"right", "old\n", 0, "a: already present\nn: add\n", false},
      {"wrong", "olt\n", 1, "a: add as a (2)\nn: add\n", true},
      {"none", "", 2, "", true},
  };
  for (const OtherKeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    write(testHeader);
    addLinks("totp.txt", testPassword, "otpauth://totp/a?secret=JBSWY3DPEHPK3PXP\n");
    write(otherHeader, copyName);
    addLinks(copyName, "old",
             "otpauth://totp/a?secret=JBSWY3DPEHPK3PXP\n"
             "otpauth://totp/n?secret=GEZDGNBVGY3TQOJQ&algorithm=SHA256&digits=8&period=60\n");
    const std::string before = read();
    const Outcome merged = run({"--password-stdin", "merge"}, testPassword + "\n" + c.input);
    EXPECT_EQ(c.status, merged.status) << merged.err;
    EXPECT_EQ(c.rows, merged.out);
    EXPECT_EQ(c.copyKept, exists(copyName));
    if (c.status == 2) {
      EXPECT_EQ(before, read());
    }
    if (c.status == 1) {
      EXPECT_NE(std::string::npos, merged.err.find("could not be checked")) << merged.err;
    }
    if (c.status == 0) {
      EXPECT_EQ(std::string::npos, read().find(otherHeader)) << "sealed under the file's header";
      const Outcome code =
          run({"--password-stdin", "code", "--at", "1700000000", "n"}, testPassword + "\n");
      EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "sha256", 8, 60, 1700000000), code.out);
    }
  }
}

TEST_F(CliMergeTest, OnlyTheEntryFilesCopiesAreTaken) {
  write(entryFile);
  write("c:ONSWG4TFOQ\r\n", "elsewhere.txt");
  write("c:ONSWG4TFOQ\r\n", "other.sync-conflict-20240102-030405-ABCDEF7.txt");
  ASSERT_EQ(0, symlink("elsewhere.txt", path(copyName).c_str()));
  EXPECT_EQ("", run({"conflicts"}).out) << "a link is no copy";
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"merge", copyName},
        {"merge", "elsewhere.txt"},
        {"merge", "other.sync-conflict-20240102-030405-ABCDEF7.txt"},
        {"merge", "totp.txt"},
        {"merge", "--yes"},
        {"conflicts", "totp.txt"}}) {
    EXPECT_EQ(2, run(args).status) << args.back();
  }
  EXPECT_EQ(entryFile, read());
  // A named copy is found by what it is, however its path is spelled.
  std::filesystem::remove(path(copyName));
  write("c:ONSWG4TFOQ\r\n", copyName);
  const Outcome merged = run({"merge", "./" + copyName});
  EXPECT_EQ(0, merged.status) << merged.err;
  EXPECT_EQ("c: add\n", merged.out);
}

// A copy that another user put in a shared folder is told of, never read.
TEST_F(CliMergeTest, AnotherUsersCopyIsNotTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write(entryFile);
  write("c:ONSWG4TFOQ\r\n", copyName);
  ASSERT_EQ(0, chown(path(copyName).c_str(), 12345, 12345));
  const Outcome listed = run({"conflicts"});
  EXPECT_EQ(0, listed.status);
  EXPECT_EQ("", listed.out);
  EXPECT_NE(std::string::npos, listed.err.find("another user")) << listed.err;
  EXPECT_EQ(0, run({"merge"}).status);
  EXPECT_EQ(entryFile, read());
  EXPECT_TRUE(exists(copyName));
}

}  // namespace
