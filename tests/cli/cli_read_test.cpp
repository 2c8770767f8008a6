// kavrin-cli's reading commands as processes: list, code and export on plain and sealed files,
// the name matching, the password rules and the usage errors.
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
  int digits, step;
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

class CliReadTest : public CliTest {};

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
    EXPECT_EQ(oathtoolCode(c.secret, c.algorithm, c.digits, c.step, c.at), r.out);
    EXPECT_EQ("", r.err);
  }
}

// The seconds left, and the next step's code when too few remain (the wait itself is skipped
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

// A real wait: one second before the step ends, the code printed is the next step's.
TEST_F(CliReadTest, WaitIfBelowWaitsForTheNextStep) {
  write("fast:JBSWY3DPEHPK3PXP;SHA1,6,2\r\n");
  Outcome r = run({"code", "--remaining", "--wait-if-below", "3", "fast"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(" 2\n", r.out.substr(6)) << "a full step remains after the wait";
}

// Exact names first, then a unique case-blind prefix; otherwise exit 2 with the candidates.
TEST_F(CliReadTest, NameMatching) {
  write("GitHub:JBSWY3DPEHPK3PXP\r\n"
        "git:GEZDGNBVGY3TQOJQ\r\n"
        "gitlab:MFRGGZDFMZTWQ2LK\r\n"
        "twin:JBSWY3DPEHPK3PXP\r\n"
        "twin:GEZDGNBVGY3TQOJQ\r\n");
  const struct {
    const char *typed;
    int status;
    const char *secret;  // the entry chosen, or nullptr
    const char *err;
  } cases[] = {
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
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    Outcome r = run({"code", "--at", "1000", c.typed});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.secret ? oathtoolCode(c.secret, "SHA1", 6, 30, 1000) : "", r.out);
    EXPECT_EQ(c.err, r.err);
  }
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
