// kavrin-cli's changing commands as processes: add, remove, rename and passwd, checked on the
// entry file's bytes, with the window program's rewrite and its refusals.
#include "cli/cli_support.h"

using namespace clitest;

namespace {
// Everything a command does not touch must come back, with CR LF line ends.
const std::string handFile =
    "# my accounts\n"
    "\r\n"
    "alpha:JBSWY3DPEHPK3PXP\r\n"
    "this line has no colon\r\n"
    "  beta  :mfrg gzdf-mztw q2lk ;sha256, 8 ,60\r\n"
    "#KDF 0 not a header\r\n"
    "gamma:GEZDGNBVGY3TQOJQ";
const std::string head = "# my accounts\r\n\r\n";
const std::string alphaLine = "alpha:JBSWY3DPEHPK3PXP\r\n";
const std::string invalidLine = "this line has no colon\r\n";
const std::string betaLine = "  beta  :mfrg gzdf-mztw q2lk ;sha256, 8 ,60\r\n";
const std::string headerLike = "#KDF 0 not a header\r\n";
const std::string gammaLine = "gamma:GEZDGNBVGY3TQOJQ\r\n";

class CliWriteTest : public CliTest {
 public:
  std::string code(const std::string &name, long long at, const std::string &password = "") {
    std::vector<std::string> args{"code", "--at", std::to_string(at), name};
    if (!password.empty()) args.insert(args.begin(), "--password-stdin");
    Outcome r = run(args, password.empty() ? "" : password + "\n");
    EXPECT_EQ(0, r.status) << r.err;
    return r.out;
  }
};

TEST_F(CliWriteTest, AddLinks) {
  write(handFile);
  const std::string link =
      "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXQ&issuer=Example&digits=8";
  Outcome r = run({"add", link});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Example:alice: add\n", r.err);
  const std::string added = head + alphaLine + invalidLine + betaLine + headerLike + gammaLine +
                            "Example:alice:JBSWY3DPEHPK3PXQ;SHA1,8,30\r\n";
  EXPECT_EQ(added, read());
  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXQ", "SHA1", 8, 30, 77), code("example", 77));

  // Again: nothing added, nothing wrong. An HOTP link without its counter is refused: status 1.
  r = run({"add", link});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("Example:alice: already present: same secret\n", r.err);
  r = run({"add", "otpauth://hotp/x?secret=JBSWY3DPEHPK3PXP"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("x: refused: the HOTP account comes without its counter: which code is next is "
            "unknown\n",
            r.err);
  r = run({"add", "not a link"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(added, read());
}

// Export, then add - into another file: the same accounts give the same codes, and no secret
// passes through the command line.
TEST_F(CliWriteTest, ExportThenAddFromStandardInput) {
  write(handFile);
  Outcome exported = run({"export"});
  ASSERT_EQ(0, exported.status);
  Outcome r = run({"-f", "copy.txt", "add", "-"}, exported.out);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("alpha: add\nbeta: add\ngamma: add\n", r.err);
  EXPECT_EQ("alpha:JBSWY3DPEHPK3PXP\r\nbeta:MFRGGZDFMZTWQ2LK;SHA256,8,60\r\n"
            "gamma:GEZDGNBVGY3TQOJQ\r\n",
            read("copy.txt"));
  EXPECT_EQ(code("  beta", 1e9), run({"-f", "copy.txt", "code", "--at", "1000000000", "beta"}).out);
}

// On a sealed file the password comes first on standard input, then the links; the accounts
// are sealed under it.
TEST_F(CliWriteTest, AddLinksToASealedFile) {
  write(testHeader);
  Outcome r = run({"--password-stdin", "add", "-"},
                  testPassword + "\notpauth://totp/one?secret=JBSWY3DPEHPK3PXP\n"
                                 "otpauth://totp/two?secret=GEZDGNBVGY3TQOJQ&period=60\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("one: add\ntwo: add\n", r.err);
  const std::string file = read();
  EXPECT_EQ(0u, file.find(testHeader + "one:$"));
  EXPECT_NE(std::string::npos, file.find("\r\ntwo:$"));
  EXPECT_EQ(std::string::npos, file.find("JBSWY3DPEHPK3PXP"));
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA1", 6, 60, 5000), code("two", 5000, testPassword));
}

// A typed entry: the secret from standard input, the fields checked as the editor checks them.
TEST_F(CliWriteTest, AddTyped) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string line;  // appended on success
    std::string err;
  } cases[] = {
      {{"--name", "plain"}, "jbsw y3dp-ehpk 3pxp\n", 0, "plain:JBSWY3DPEHPK3PXP\r\n", ""},
      {{"--name", " spaced.name_1 ", "--algorithm", "sha512", "--digits", "7", "--period", "45"},
       "MFRGGZDFMZTWQ2LK", 0, "spaced.name_1:MFRGGZDFMZTWQ2LK;SHA512,7,45\r\n", ""},
      {{"--name", "d", "--digits=8"}, "MFRGGZDFMZTWQ2LK\r\n", 0, "d:MFRGGZDFMZTWQ2LK;SHA1,8,30\r\n",
       ""},
      {{"--name", "  "}, "MFRGGZDFMZTWQ2LK\n", 2, "", "kavrin-cli: Please enter a name.\n"},
      {{"--name", "a:b"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: A name may contain only letters, digits, underscore (_), hyphen (-) and dot "
       "(.).\n"},
      {{"--name", std::string(48, 'n')}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: A name may hold at most 47 characters.\n"},
      {{"--name", "x"}, "MFRG1\n", 2, "",
       "kavrin-cli: The secret is not valid base32 (letters A-Z and digits 2-7).\n"},
      {{"--name", "x"}, "M\n", 2, "",
       "kavrin-cli: The secret is not valid base32 (letters A-Z and digits 2-7).\n"},
      {{"--name", "x"}, "", 2, "", "kavrin-cli: no secret on standard input\n"},
      {{"--name", "x", "--algorithm", "md5"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The algorithm must be SHA1, SHA256, SHA512 or STEAM.\n"},
      {{"--name", "x", "--digits", "9"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The number of digits must be 6, 7 or 8.\n"},
      {{"--name", "x", "--period", "0"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The interval must be 1 to 86400 seconds.\n"},
      // Steam: its digits and step fixed; HOTP: a counter and no step.
      {{"--name", "s", "--algorithm", "steam"}, "MFRGGZDFMZTWQ2LK\n", 0,
       "s:MFRGGZDFMZTWQ2LK;STEAM\r\n", ""},
      {{"--name", "s", "--algorithm", "STEAM", "--digits", "5", "--period", "30"},
       "MFRGGZDFMZTWQ2LK\n", 0, "s:MFRGGZDFMZTWQ2LK;STEAM\r\n", ""},
      {{"--name", "h", "--counter", "0"}, "MFRGGZDFMZTWQ2LK\n", 0,
       "h:MFRGGZDFMZTWQ2LK;SHA1,6,,hotp=0\r\n", ""},
      {{"--name", "h", "--algorithm", "SHA512", "--digits", "8", "--counter=9223372036854775807"},
       "MFRGGZDFMZTWQ2LK\n", 0, "h:MFRGGZDFMZTWQ2LK;SHA512,8,,hotp=9223372036854775807\r\n", ""},
      {{"--name", "s", "--algorithm", "STEAM", "--digits", "6"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: A Steam account has 5 characters and a 30-second step.\n"},
      {{"--name", "s", "--algorithm", "STEAM", "--period", "60"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: A Steam account has 5 characters and a 30-second step.\n"},
      {{"--name", "s", "--algorithm", "STEAM", "--counter", "1"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: A Steam account has no counter: its codes come from the clock.\n"},
      {{"--name", "h", "--counter", "1", "--period", "30"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: An account with a counter has no step: leave out --period.\n"},
      {{"--name", "h", "--counter", "9223372036854775808"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The counter must be a whole number from 0 to 9223372036854775807.\n"},
      {{"--name", "h", "--counter", "-1"}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The counter must be a whole number from 0 to 9223372036854775807.\n"},
      {{"--name", "h", "--counter", ""}, "MFRGGZDFMZTWQ2LK\n", 2, "",
       "kavrin-cli: The counter must be a whole number from 0 to 9223372036854775807.\n"},
      {{"--counter", "3", "otpauth://totp/x?secret=MFRGGZDFMZTWQ2LK"}, "", 2, "",
       "kavrin-cli: usage: kavrin-cli"},
      {{"MFRGGZDFMZTWQ2LK", "--name", "x"}, "", 2, "", "kavrin-cli: usage: kavrin-cli"},
      {{"--digits", "8", "otpauth://totp/x?secret=MFRGGZDFMZTWQ2LK"}, "", 2, "",
       "kavrin-cli: usage: kavrin-cli"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + c.input);
    write(handFile);
    std::vector<std::string> args{"add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = run(args, c.input);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
    EXPECT_EQ(c.status == 0 ? head + alphaLine + invalidLine + betaLine + headerLike + gammaLine +
                                  c.line
                            : handFile,
              read());
  }
}

TEST_F(CliWriteTest, AddToAMissingFileCreatesIt) {
  Outcome r = run({"add", "--name", "first"}, "JBSWY3DPEHPK3PXP\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("first:JBSWY3DPEHPK3PXP\r\n", read());
}

TEST_F(CliWriteTest, AddToAFullList) {
  std::string file;
  for (int i = 0; i < 100; i++) file += "n" + std::to_string(i) + ":JBSWY3DPEHPK3PXP\r\n";
  write(file);
  Outcome r = run({"add", "--name", "more"}, "MFRGGZDFMZTWQ2LK\n");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("kavrin-cli: The list holds 100 accounts, the most it can hold.\n", r.err);
  r = run({"add", "otpauth://totp/more?secret=MFRGGZDFMZTWQ2LK"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("more: no room: the list holds 100 entries\n", r.err);
  EXPECT_EQ(file, read());
}

TEST_F(CliWriteTest, RemoveAsksUnlessYes) {
  write(handFile);
  Outcome r = run({"remove", "  beta  "});  // the whole name, blanks and all
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("kavrin-cli: remove asks first on a terminal; give --yes to remove without asking\n",
            r.err);
  EXPECT_EQ(handFile, read());
  r = run({"remove", "--yes", "  beta  "});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(head + alphaLine + invalidLine + headerLike + gammaLine, read());
  r = run({"remove", "--yes", "  beta  "});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("kavrin-cli: no entry named \"  beta  \"\n", r.err);
}

// remove and rename change the file: they take an entry's whole name, never a prefix that a typo
// or a new entry could turn into another account. An empty name is bad usage for every command
// that takes a name, where it would match every name as a prefix.
TEST_F(CliWriteTest, ChangesTakeTheWholeNameOnly) {
  const std::string two = "mail:JBSWY3DPEHPK3PXP\r\ngithub-work:GEZDGNBVGY3TQOJQ\r\n";
  const std::string one = "mail:JBSWY3DPEHPK3PXP\r\n";
  const struct {
    const std::string &file;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {two, {"remove", "--yes", "M"}, "kavrin-cli: no entry named \"M\"\n"},
      {two, {"remove", "--yes", "mai"}, "kavrin-cli: no entry named \"mai\"\n"},
      {two, {"remove", "--yes", "MAIL"}, "kavrin-cli: no entry named \"MAIL\"\n"},
      {two, {"rename", "git", "gitlab"}, "kavrin-cli: no entry named \"git\"\n"},
      {handFile, {"rename", "  beta", "b"}, "kavrin-cli: no entry named \"  beta\"\n"},
      {one, {"remove", "--yes", ""},
       "kavrin-cli: remove needs the name of an entry, not an empty one\n"},
      {one, {"rename", "", "x"}, "kavrin-cli: rename needs the name of an entry, not an empty one\n"},
      {one, {"code", ""}, "kavrin-cli: code needs the name of an entry, not an empty one\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
    write(c.file);
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.file, read());
  }
  write(two);
  EXPECT_EQ(0, run({"rename", "github-work", "gitlab"}).status);
  EXPECT_EQ(0, run({"remove", "--yes", "mail"}).status);
  EXPECT_EQ("gitlab:GEZDGNBVGY3TQOJQ\r\n", read());
  // code keeps its prefix.
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA1", 6, 30, 9), code("GITL", 9));
}

// Two accounts alike in their first 47 characters stay two names in the file, where the table
// alone cuts them: list prints them whole, and each whole name names its own entry to read,
// rename and remove, while the first 47 characters name both.
TEST_F(CliWriteTest, LongNamesStayWholeAndApart) {
  const std::string stem = "Example Corporation Single Sign-On:someone.with.a.long";
  const std::string one = stem + "@first.example", two = stem + "@second.example";
  auto link = [](const std::string &name, const char *secret) {
    std::string encoded;
    for (char c : name) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return "otpauth://totp/" + encoded + "?secret=" + secret + "\n";
  };
  Outcome r = run({"add", "-"},
                  link(one, "JBSWY3DPEHPK3PXP") + link(two, "GEZDGNBVGY3TQOJQ"));
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(one + ": add\n" + two + ": add\n", r.err);
  EXPECT_EQ(one + ":JBSWY3DPEHPK3PXP\r\n" + two + ":GEZDGNBVGY3TQOJQ\r\n", read());
  EXPECT_EQ(one + "\n" + two + "\n", run({"list"}).out);

  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 500), code(one, 500));
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA1", 6, 30, 500), code(two, 500));
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA1", 6, 30, 500), code(stem + "@S", 500));
  r = run({"code", stem.substr(0, 47)});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("kavrin-cli: \"" + stem.substr(0, 47) + "\" names several entries:\n  " + one +
                " (line 1)\n  " + two + " (line 2)\n",
            r.err);
  EXPECT_EQ(2, run({"remove", "--yes", stem.substr(0, 47)}).status);

  r = run({"rename", one, "first"});
  EXPECT_EQ(0, r.status) << r.err;
  r = run({"remove", "--yes", two});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("first:JBSWY3DPEHPK3PXP\r\n", read());
}

// The secret field and the options stay byte for byte, sealed or plain, odd spacing and all.
TEST_F(CliWriteTest, RenameKeepsTheRestOfTheLine) {
  write(handFile);
  const long long at = 1700000000;
  const std::string before = code("  beta", at);
  Outcome r = run({"rename", "  beta  ", "delta"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(head + alphaLine + invalidLine + "delta:mfrg gzdf-mztw q2lk ;sha256, 8 ,60\r\n" +
                headerLike + gammaLine,
            read());
  EXPECT_EQ(before, code("delta", at));

  const struct {
    const char *from, *to;
    int status;
    const char *err;
  } refused[] = {
      {"delta", "bad name", 2,
       "kavrin-cli: A name may contain only letters, digits, underscore (_), hyphen (-) and dot "
       "(.).\n"},
      {"delta", "", 2, "kavrin-cli: Please enter a name.\n"},
      {"nobody", "x", 2, "kavrin-cli: no entry named \"nobody\"\n"},
  };
  const std::string renamed = read();
  for (const auto &c : refused) {
    r = run({"rename", c.from, c.to});
    EXPECT_EQ(c.status, r.status) << c.to;
    EXPECT_EQ(c.err, r.err);
  }
  EXPECT_EQ(renamed, read());
}

TEST_F(CliWriteTest, RenameAndRemoveASealedEntryNeedNoPassword) {
  write(testHeader);
  ASSERT_EQ(0, run({"--password-stdin", "add", "--name", "old"},
                   testPassword + "\nJBSWY3DPEHPK3PXP\n").status);
  const std::string sealedLine = read().substr(testHeader.size());
  ASSERT_EQ(0u, sealedLine.find("old:$"));
  Outcome r = run({"rename", "old", "new"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(testHeader + "new" + sealedLine.substr(3), read());
  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 99), code("new", 99, testPassword));
  // Nor does removing it: only its line and its hash count.
  r = run({"remove", "--yes", "new"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(testHeader, read());
}

// The window program's refusals, with its messages, and the file left as it was.
TEST_F(CliWriteTest, RewriteRefusals) {
  const std::string longComment = "#" + std::string(4095, 'c') + "\r\n";
  const struct {
    const char *what;
    std::string file;
    bool tempInTheWay;  // a directory where the temporary file goes
    std::string err;
  } cases[] = {
      {"a line too long", longComment + handFile, false,
       "kavrin-cli: The file contains a line that is too long to edit safely.\n"},
      {"a directory at the temporary path", handFile, true,
       "kavrin-cli: Another file is in the way at "},
  };
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
      {{"add", "--name", "new"}, "JBSWY3DPEHPK3PXP\n"},
      {{"add", "otpauth://totp/new?secret=ONSWG4TFOQ"}, ""},
      {{"remove", "--yes", "alpha"}, ""},
      {{"rename", "alpha", "omega"}, ""},
      {{"--password-stdin", "passwd"}, "new\nnew\n"},
  };
  for (const auto &c : cases) {
    for (const auto &[args, input] : commands) {
      SCOPED_TRACE(std::string(c.what) + ": " + args[0] + " " + args[1]);
      write(c.file);
      if (c.tempInTheWay) std::filesystem::create_directory(path("totp.$$$"));
      Outcome r = run(args, input);
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(0u, r.err.rfind(c.err, 0)) << r.err;
      EXPECT_EQ(c.file, read());
      std::filesystem::remove_all(path("totp.$$$"));
    }
  }
}

// Setting a password seals every secret; changing it asks the current one again, and a wrong
// one changes nothing.
TEST_F(CliWriteTest, Passwd) {
  write(handFile);
  const long long at = 1500000000;
  const std::string alphaCode = code("alpha", at), betaCode = code("  beta", at);
  Outcome r = run({"--password-stdin", "passwd"}, "first\nfirst\n");
  ASSERT_EQ(0, r.status) << r.err;
  std::string sealed = read();
  EXPECT_EQ(0u, sealed.find("#KDF 100000 "));
  EXPECT_EQ(std::string::npos, sealed.find("JBSWY3DPEHPK3PXP"));
  EXPECT_NE(std::string::npos, sealed.find("\r\n  beta  :$"));
  EXPECT_NE(std::string::npos, sealed.find(";sha256, 8 ,60\r\n"));  // the options kept
  EXPECT_NE(std::string::npos, sealed.find(invalidLine));
  EXPECT_EQ(std::string::npos, sealed.find(headerLike));  // the old "#KDF " line dropped
  EXPECT_EQ(alphaCode, code("alpha", at, "first"));
  EXPECT_EQ(betaCode, code("  beta", at, "first"));

  const struct {
    std::string input;
    int status;
    std::string err;
  } refused[] = {
      {"first\nfirsT\nsecond\nsecond\n", 1,
       "kavrin-cli: This password differs from the one given first. Nothing was changed.\n"},
      {"first\nfirst\nsecond\nsecont\n", 2, "kavrin-cli: The two entries are different.\n"},
      {"first\nfirst\n\n\n", 2, "kavrin-cli: Please enter a password.\n"},
      {"first\nfirst\nsecond\n", 2, "kavrin-cli: no password was given\n"},
  };
  for (const auto &c : refused) {
    r = run({"--password-stdin", "passwd"}, c.input);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(sealed, read());
  }

  r = run({"--password-stdin", "passwd"}, "first\nfirst\nsecond\nsecond\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(sealed, read());
  // The same password mistyped twice as the current one would seal wrong bytes for good: the
  // file as it was is kept beside it, and standard error says where.
  const std::string kept = path("totp.txt.before-password-change");
  EXPECT_NE(std::string::npos, r.err.find("totp.txt.before-password-change")) << r.err;
  std::ifstream in(kept, std::ios::binary);
  EXPECT_EQ(sealed, std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(alphaCode, code("alpha", at, "second"));
  EXPECT_EQ(betaCode, code("  beta", at, "second"));
}

// A sealed line that the table does not hold (its options are wrong) is sealed anew too: once
// its options are mended by hand, the new password opens it.
TEST_F(CliWriteTest, PasswdKeepsSealedLinesOutsideTheTableReadable) {
  write(testHeader);
  ASSERT_EQ(0, run({"--password-stdin", "add", "--name", "odd"},
                   testPassword + "\nJBSWY3DPEHPK3PXP\n").status);
  std::string file = read();
  file.insert(file.size() - 2, ";sha1,9");
  write(file);
  Outcome r = run({"--password-stdin", "passwd"},
                  testPassword + "\n" + testPassword + "\nnext\nnext\n");
  ASSERT_EQ(0, r.status) << r.err;
  file = read();
  const size_t options = file.find(";sha1,9");
  ASSERT_NE(std::string::npos, options);
  file.erase(options, 7);
  write(file);
  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 500), code("odd", 500, "next"));
}
}  // namespace
