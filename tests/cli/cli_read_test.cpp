// kavrin-cli's reading commands as processes: list, code and export on plain and sealed files,
// the name matching, the password rules and the usage errors.
#include <sys/stat.h>

#include <ctime>

#include "cli/cli_support.h"

using namespace clitest;

namespace {
// Comments, a blank line, invalid lines and a name with blanks and a colon: what the loader
// skips must be reported, and every entry listed in file order.
const std::string plainFile =
    "# my accounts\r\n"
    "\r\n"
    "alpha:JBSWY3DPEHPK3PXP\r\n"
    "this line has no colon\r\n"
    "Work:mail:GEZDGNBVGY3TQOJQ;sha256,8,60\n"
    "beta:mfrg gzdf-mztw q2lk;SHA512,7,45\r\n"
    "broken:JBSWY3DP;sha1,9\r\n";

struct CodeCase {
  const char *name;    // as typed
  const char *secret;  // canonical base32 of the entry's secret
  const char *algorithm;
  int digits, interval;
  long long at;
};
const CodeCase plainCodes[] = {
    {"alpha", "JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 59},
    {"alpha", "JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 1111111109},
    {"ALP", "JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 2000000000},
    {"Work:mail", "GEZDGNBVGY3TQOJQ", "SHA256", 8, 60, 1234567890},
    {"work", "GEZDGNBVGY3TQOJQ", "SHA256", 8, 60, 4294967295},
    {"beta", "MFRGGZDFMZTWQ2LK", "SHA512", 7, 45, 0},
    {"b", "MFRGGZDFMZTWQ2LK", "SHA512", 7, 45, 20000000000 % 4294967296},
};

class CliReadTest : public CliTest {
 public:
  // What code does with a typed name: the code of the entry chosen (SHA1, six digits, 30 s,
  // at 1000), or status 2 and the message.
  struct Match {
    std::string typed;
    int status;
    const char *secret;  // the entry chosen, or nullptr
    std::string err;
  };
  void expectMatches(const std::vector<Match> &cases) {
    for (const Match &c : cases) {
      SCOPED_TRACE(c.typed);
      Outcome r = run({"code", "--at", "1000", c.typed});
      EXPECT_EQ(c.status, r.status);
      EXPECT_EQ(c.secret ? oathtoolCode(c.secret, "SHA1", 6, 30, 1000) : "", r.out);
      EXPECT_EQ(c.err, r.err);
    }
  }
};

TEST_F(CliReadTest, ListPrintsNamesInFileOrderAndCountsSkippedLines) {
  write(plainFile);
  Outcome r = run({"list"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("alpha\nWork:mail\nbeta\n", r.out);
  EXPECT_EQ("kavrin-cli: 2 line(s) skipped (--verbose lists them)\n", r.err);

  r = run({"list", "--long", "--verbose"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("alpha\tSHA1\t6\t30\nWork:mail\tSHA256\t8\t60\nbeta\tSHA512\t7\t45\n", r.out);
  EXPECT_EQ("kavrin-cli: 2 line(s) skipped:\n"
            "  Line 4: no \":\" between the name and the secret\n"
            "  Line 7  broken: digits must be 6 to 8\n",
            r.err);
  EXPECT_EQ(plainFile, read());  // reading never writes
}

// Lines after the 100th entry are left out of the list, and said so.
TEST_F(CliReadTest, ListReportsEntriesBeyondTheTable) {
  std::string file;
  for (int i = 0; i < 102; i++) file += "n" + std::to_string(i) + ":JBSWY3DPEHPK3PXP\n";
  write(file);
  Outcome r = run({"list", "--verbose"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(100, std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_NE(std::string::npos, r.err.find("Line 102  n101: after the 100th entry"));
}

TEST_F(CliReadTest, CodeAgreesWithOathtool) {
  write(plainFile);
  for (const CodeCase &c : plainCodes) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at));
    Outcome r = run({"code", "--at", std::to_string(c.at), c.name});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(oathtoolCode(c.secret, c.algorithm, c.digits, c.interval, c.at), r.out);
    EXPECT_EQ("", r.err);
  }
}

// --next: the code of the step after --at's, which oathtool computes at that step's first
// second (past 32 bits, too); with --remaining, the seconds until that step begins.
TEST_F(CliReadTest, NextIsTheCodeOfTheFollowingStep) {
  write(plainFile);
  for (const CodeCase &c : plainCodes) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at));
    const long long nextStep = (c.at / c.interval + 1) * c.interval;
    std::string code = oathtoolCode(c.secret, c.algorithm, c.digits, c.interval, nextStep);
    Outcome r = run({"code", "--next", "--at", std::to_string(c.at), c.name});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(code, r.out);
    EXPECT_EQ("", r.err);
    r = run({"code", "--at=" + std::to_string(c.at), "--remaining", "--next", c.name});
    code.pop_back();
    EXPECT_EQ(code + " " + std::to_string(nextStep - c.at) + "\n", r.out);
  }
  // Without --at, the step after the clock's: one of the two steps the run may straddle.
  const long long before = time(nullptr);
  const Outcome r = run({"code", "--next", "alpha"});
  const long long after = time(nullptr);
  EXPECT_EQ(0, r.status) << r.err;
  const auto nextOf = [](long long t) {
    return oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, (t / 30 + 1) * 30);
  };
  EXPECT_TRUE(r.out == nextOf(before) || r.out == nextOf(after)) << r.out;

  // Which step would a wait with --next mean? Neither: refused before the file is read.
  const Outcome both = run({"code", "--next", "--wait-if-below", "5", "alpha"});
  EXPECT_EQ(2, both.status);
  EXPECT_EQ("", both.out);
  EXPECT_NE(std::string::npos, both.err.find("--next and --wait-if-below do not go together"))
      << both.err;
}

// The seconds left, and the next interval's code when too few remain (the wait itself is skipped
// with --at, whose time does not run).
TEST_F(CliReadTest, CodeRemainingAndWaitIfBelow) {
  write(plainFile);
  const struct {
    long long at;
    const char *below;  // nullptr: not given
    long long codeAt;
    const char *remaining;
  } cases[] = {
      {59, nullptr, 59, "1"}, {59, "2", 60, "30"}, {59, "1", 59, "1"}, {31, "5", 31, "29"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args{"code", "--remaining", "--at=" + std::to_string(c.at)};
    if (c.below != nullptr) args.insert(args.end(), {"--wait-if-below", c.below});
    args.push_back("alpha");
    Outcome r = run(args);
    std::string code = oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, c.codeAt);
    code.pop_back();
    EXPECT_EQ(code + " " + c.remaining + "\n", r.out) << c.at << " " << (c.below ? c.below : "");
    EXPECT_EQ(0, r.status);
  }
}

// A real wait: one second before the interval ends, the code printed is the next interval's.
TEST_F(CliReadTest, WaitIfBelowWaitsForTheNextStep) {
  write("fast:JBSWY3DPEHPK3PXP;SHA1,6,2\r\n");
  Outcome r = run({"code", "--remaining", "--wait-if-below", "3", "fast"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(" 2\n", r.out.substr(6)) << "a whole interval remains after the wait";
}

// Exact names first, then a unique case-blind prefix; otherwise exit 2 with the candidates.
TEST_F(CliReadTest, NameMatching) {
  write("GitHub:JBSWY3DPEHPK3PXP\r\n"
        "git:GEZDGNBVGY3TQOJQ\r\n"
        "gitlab:MFRGGZDFMZTWQ2LK\r\n"
        "twin:JBSWY3DPEHPK3PXP\r\n"
        "twin:GEZDGNBVGY3TQOJQ\r\n");
  expectMatches({
      {"git", 0, "GEZDGNBVGY3TQOJQ", ""},
      {"GitHub", 0, "JBSWY3DPEHPK3PXP", ""},
      {"gith", 0, "JBSWY3DPEHPK3PXP", ""},
      {"GITL", 0, "MFRGGZDFMZTWQ2LK", ""},
      {"Gi", 2, nullptr,
       "kavrin-cli: \"Gi\" names several entries:\n  GitHub (line 1)\n  git (line 2)\n"
       "  gitlab (line 3)\n"},
      {"twin", 2, nullptr,
       "kavrin-cli: \"twin\" names several entries:\n  twin (line 4)\n  twin (line 5)\n"},
      {"nothing", 2, nullptr, "kavrin-cli: no entry named \"nothing\"\n"},
  });
}

TEST_F(CliReadTest, ExportPrintsEveryLinkWithoutWarningIntoAPipe) {
  write(plainFile);
  Outcome r = run({"export"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("otpauth://totp/alpha?secret=JBSWY3DPEHPK3PXP\n"
            "otpauth://totp/Work:mail?secret=GEZDGNBVGY3TQOJQ&issuer=Work&algorithm=SHA256"
            "&digits=8&period=60\n"
            "otpauth://totp/beta?secret=MFRGGZDFMZTWQ2LK&algorithm=SHA512&digits=7&period=45\n",
            r.out);
  EXPECT_EQ("", r.err);
}

// "export > file": the shell makes the file with the umask, most often readable by others, and
// the links hold the secrets. Into such a file nothing goes, before any password is asked, and
// the message points to -o; a file of the user's own, or no file at all, takes them.
TEST_F(CliReadTest, ExportIntoAFileOthersCanReadIsRefused) {
  write(plainFile);
  const std::string links = run({"export"}).out;
  ASSERT_NE("", links);
  const struct {
    mode_t mode;
    int status;
  } cases[] = {{0644, 1}, {0640, 1}, {0604, 1}, {0666, 1}, {0600, 0}, {0700, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    write("", "out.txt");
    ASSERT_EQ(0, chmod(path("out.txt").c_str(), c.mode));
    outputFile = "out.txt";
    const Outcome r = run({"export"});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.status == 0 ? links : "", read("out.txt"));
    EXPECT_EQ(c.status == 0 ? ""
                            : "kavrin-cli: standard output is a file that others can read; "
                              "nothing was exported. Give -o FILE instead, which writes a file "
                              "that only you can read\n",
              r.err);
  }
  outputFile = "/dev/null";  // not a regular file: nothing to keep
  EXPECT_EQ(0, run({"export"}).status);
  // The refusal comes before the password: nothing is asked for a file that would be refused.
  write(testHeader + "alpha:$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n");
  write("", "out.txt");
  ASSERT_EQ(0, chmod(path("out.txt").c_str(), 0644));
  outputFile = "out.txt";
  EXPECT_EQ(1, run({"export"}).status);
}

// export -o writes the links as the window's File > Export does: a new file of mode 0600 in
// the name's place, whatever was there and whatever the umask; its failures are the window's.
TEST_F(CliReadTest, ExportToAFileOfTheUsersOwn) {
  write(plainFile);
  const std::string links = run({"export"}).out;
  std::filesystem::create_directory(path("folder"));
  write("an older backup\n", "backup.txt");
  ASSERT_EQ(0, chmod(path("backup.txt").c_str(), 0644));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"export", "-o", "backup.txt"},
        std::vector<std::string>{"export", "--output=" + path("backup.txt")}}) {
    Outcome r = run(args);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(links, read("backup.txt"));
    struct stat status {};
    ASSERT_EQ(0, stat(path("backup.txt").c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
  }
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } failures[] = {
      {{"export", "-o", "missing/links.txt"}, 1,
       "kavrin-cli: Cannot write the export beside missing/links.txt. Nothing was exported.\n"},
      {{"export", "-o", "folder"}, 1,
       "kavrin-cli: Cannot save the export as folder. Nothing was exported.\n"},
      {{"export", "-o", ""}, 2, "kavrin-cli: -o needs the name of the file to write\n"},
      {{"export", "-o"}, 2, "kavrin-cli: -o needs a value\n"},
      {{"list", "-o", "x"}, 2, "kavrin-cli: list does not take -o\n"},
  };
  for (const auto &c : failures) {
    SCOPED_TRACE(c.args.back());
    Outcome r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", r.out);
  }
  EXPECT_EQ(plainFile, read());
}

// A character that a terminal would obey (a colour, a title, a cleared screen) or that would
// reorder the text is printed as an escape, wherever kavrin-cli prints a name; a name as
// printed is taken back.
TEST_F(CliReadTest, NamesPrintWithoutWhatATerminalWouldObey) {
  write("red\x1b[31m:JBSWY3DPEHPK3PXP\r\n"
        "csi\xC2\x9B" "2J:GEZDGNBVGY3TQOJQ\r\n"
        "txt\xE2\x80\xAEgpj.exe:MFRGGZDFMZTWQ2LK\r\n"
        "caf\xE9\ttab\x7f\xE2\x81\xA6:KRUGS4ZANFZSA3TP\r\n"
        "Z\xC3\xBCrich \xE2\x82\xAC:ONSWG4TFOQ\r\n"
        "skip\x1b]0;x\x07:not base32!\r\n");
  const std::string names = "red\\x1b[31m\n"
                            "csi\\u009b2J\n"
                            "txt\\u202egpj.exe\n"
                            "caf\\xe9\\x09tab\\x7f\\u2066\n"
                            "Z\xC3\xBCrich \xE2\x82\xAC\n";
  Outcome r = run({"list", "--verbose"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(names, r.out);
  EXPECT_EQ("kavrin-cli: 1 line(s) skipped:\n"
            "  Line 6  skip\\x1b]0;x\\x07: the secret is not base32\n",
            r.err);
  r = run({"list", "--long"});
  EXPECT_EQ(0u, r.out.find("red\\x1b[31m\tSHA1\t6\t30\ncsi\\u009b2J\tSHA1"));

  expectMatches({
      {"txt\xE2\x80\xAEgpj.exe", 0, "MFRGGZDFMZTWQ2LK", ""},
      {"txt\\u202egpj.exe", 0, "MFRGGZDFMZTWQ2LK", ""},
      {"caf\\xe9\\x09tab\\x7f\\u2066", 0, "KRUGS4ZANFZSA3TP", ""},
      {"c", 2, nullptr,
       "kavrin-cli: \"c\" names several entries:\n  csi\\u009b2J (line 2)\n"
       "  caf\\xe9\\x09tab\\x7f\\u2066 (line 4)\n"},
      {"\x1b]0;owned\x07", 2, nullptr, "kavrin-cli: no entry named \"\\x1b]0;owned\\x07\"\n"},
  });
}

// The file named by -f, else by KAVRIN_FILE, else totp.txt in the current directory.
TEST_F(CliReadTest, FileChoice) {
  write("here:JBSWY3DPEHPK3PXP\n");
  write("env:JBSWY3DPEHPK3PXP\n", "env.txt");
  write("option:JBSWY3DPEHPK3PXP\n", "option.txt");
  EXPECT_EQ("here\n", run({"list"}).out);
  environment = {"KAVRIN_FILE=" + path("env.txt")};
  EXPECT_EQ("env\n", run({"list"}).out);
  EXPECT_EQ("option\n", run({"-f", path("option.txt"), "list"}).out);
  EXPECT_EQ("option\n", run({"list", "--file=option.txt"}).out);
}

// Failures to read and bad usage: the status, the message, and no output for scripts.
TEST_F(CliReadTest, ErrorsAndUsage) {
  write(plainFile);
  std::filesystem::create_directory(path("folder"));
  const std::string longPath(300, 'x');
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"-f", "missing.txt", "list"}, 1, "kavrin-cli: Cannot open missing.txt\n"},
      {{"-f", "missing.txt", "code", "a"}, 1, "kavrin-cli: Cannot open missing.txt\n"},
      {{"-f", "missing.txt", "export"}, 1, "kavrin-cli: Cannot open missing.txt\n"},
      {{"-f", "folder", "list"}, 1, "kavrin-cli: Cannot open folder\n"},
      {{"-f", longPath, "list"}, 2, "kavrin-cli: Cannot open " + longPath + ": the path is longer"},
      {{}, 2, ""},
      {{"frobnicate"}, 2, "kavrin-cli: unknown command \"frobnicate\""},
      {{"list", "--bogus"}, 2, "kavrin-cli: unknown option --bogus"},
      {{"list", "extra"}, 2, "kavrin-cli: usage: kavrin-cli [-f FILE] list"},
      {{"code"}, 2, "kavrin-cli: usage: kavrin-cli [-f FILE] code"},
      {{"code", "a", "b"}, 2, "kavrin-cli: usage: kavrin-cli [-f FILE] code"},
      {{"list", "--yes"}, 2, "kavrin-cli: list does not take --yes"},
      {{"code", "--at"}, 2, "kavrin-cli: --at needs a value"},
      {{"code", "--at", "soon", "alpha"}, 2, "kavrin-cli: --at wants a whole number"},
      {{"code", "--at", "-1", "alpha"}, 2, "kavrin-cli: --at wants a whole number"},
      {{"code", "--at", "4294967296", "alpha"}, 2, "kavrin-cli: --at wants a whole number"},
      {{"code", "--wait-if-below", "x", "alpha"}, 2, "kavrin-cli: --wait-if-below wants"},
      {{"code", "--name", "x", "alpha"}, 2, "kavrin-cli: code does not take --name"},
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &arg : c.args) shown += arg.substr(0, 20) + " ";
    SCOPED_TRACE(shown);
    Outcome r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
    if (c.args.empty()) EXPECT_NE(std::string::npos, r.out.find("Usage: kavrin-cli"));
    else EXPECT_EQ("", r.out);
  }
  EXPECT_EQ(plainFile, read());
}

TEST_F(CliReadTest, HelpAndVersion) {
  const char *names[] = {"list", "code", "add", "remove", "rename", "export", "passwd"};
  Outcome r = run({"--help"});
  EXPECT_EQ(0, r.status);
  for (const char *name : names) EXPECT_NE(std::string::npos, r.out.find(std::string("  ") + name));
  for (const char *name : names) {
    r = run({name, "--help"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.find(std::string("Usage: kavrin-cli [-f FILE] [--password-stdin] ") + name))
        << r.out;
  }
  r = run({"--version"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0u, r.out.find("kavrin-cli "));
}

// A sealed file: codes and links need the password, names do not; with no terminal and no
// --password-stdin the program says so at once instead of waiting.
class CliSealedReadTest : public CliTest {
 public:
  void SetUp() override {
    CliTest::SetUp();
    write(testHeader + "# sealed below\r\n");
    for (const char *line : {"alpha JBSWY3DPEHPK3PXP\n", "beta MFRGGZDFMZTWQ2LK\n"}) {
      std::string name(line, strchr(line, ' ')), secret(strchr(line, ' ') + 1);
      Outcome r = run({"--password-stdin", "add", "--name", name, "--algorithm", "sha256"},
                  testPassword + "\n" + secret);
      ASSERT_EQ(0, r.status) << r.err;
    }
    ASSERT_EQ(0u, read().find(testHeader + "# sealed below\r\nalpha:$"));
  }
};

TEST_F(CliSealedReadTest, CodesNeedThePassword) {
  const struct {
    const char *name, *secret;
    long long at;
  } cases[] = {{"alpha", "JBSWY3DPEHPK3PXP", 1000}, {"beta", "MFRGGZDFMZTWQ2LK", 3000000000}};
  for (const auto &c : cases) {
    Outcome r = run({"code", "--password-stdin", "--at", std::to_string(c.at), c.name},
                testPassword + "\n");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(oathtoolCode(c.secret, "SHA256", 6, 30, c.at), r.out);
    // A wrong password opens wrong bytes: the file holds no check value to refuse it with.
    r = run({"code", "--password-stdin", "--at", std::to_string(c.at), c.name}, "wrong\n");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(oathtoolCode(c.secret, "SHA256", 6, 30, c.at), r.out);
  }
}

TEST_F(CliSealedReadTest, NamesNeedNoPassword) {
  Outcome r = run({"list"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("alpha\nbeta\n", r.out);
  EXPECT_EQ("", r.err);
}

TEST_F(CliSealedReadTest, PasswordRules) {
  const std::string before = read();
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
  } cases[] = {
      {{"code", "alpha"}, testPassword + "\n", 2,
       "kavrin-cli: a master password is needed and there is no terminal to ask it on; give it "
       "on standard input with --password-stdin\n"},
      {{"export"}, "", 2, "kavrin-cli: a master password is needed and there is no terminal"},
      {{"--password-stdin", "code", "alpha"}, "", 2, "kavrin-cli: no password was given\n"},
      {{"--password-stdin", "export"}, std::string(64, 'p') + "\n", 2,
       "kavrin-cli: the password is longer than 63 characters\n"},
  };
  for (const auto &c : cases) {
    Outcome r = run(c.args, c.input);
    EXPECT_EQ(c.status, r.status) << c.args[0];
    EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
    EXPECT_EQ("", r.out);
  }
  // 63 characters are taken.
  EXPECT_EQ(0, run({"--password-stdin", "export"}, std::string(63, 'p') + "\n").status);
  EXPECT_EQ(before, read());
}

TEST_F(CliSealedReadTest, ExportOpensTheSealedSecrets) {
  Outcome r = run({"export", "--password-stdin"}, testPassword + "\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("otpauth://totp/alpha?secret=JBSWY3DPEHPK3PXP&algorithm=SHA256\n"
            "otpauth://totp/beta?secret=MFRGGZDFMZTWQ2LK&algorithm=SHA256\n",
            r.out);
}
}  // namespace
