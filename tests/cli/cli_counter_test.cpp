// kavrin-cli's code for the accounts whose codes are not TOTP's digits: Steam's five characters,
// checked against an implementation written here in Python, and HOTP accounts, whose counter
// the file takes before a code is printed, checked against oathtool.
#include <fcntl.h>

#include <map>
#include <set>
#include <sstream>

#include "cli/cli_support.h"
#include "code_kinds.h"

using namespace clitest;

namespace {
const std::string secret = "JBSWY3DPEHPK3PXP";
const std::string changedText = "The file was changed by another program. Run the command again.";

// Steam's codes at each time (apart from the program, in Python), each with its line end as
// kavrin-cli prints it.
std::vector<std::string> steamCodes(const std::string &base32, const std::vector<long long> &at) {
  std::vector<std::string> codes = tooltest::pythonSteamCodes(base32, at);
  for (std::string &code : codes) code += "\n";
  return codes;
}

// oathtool's HOTP code of a base32 secret at a counter, with its line end.
std::string oathtoolHotp(const std::string &base32, int digits, unsigned long long counter) {
  return tooltest::oathtoolHotp(base32, digits, counter) + "\n";
}

// A program started and left running, its standard output and error read by the test.
struct Started {
  pid_t pid;
  int out, err;
};

class CliCounterTest : public CliTest {
 public:
  // kavrin-cli on dir's totp.txt, started without waiting; stdoutFd, when given, is its
  // standard output instead of a pipe. Everything the child needs is made before the fork.
  Started start(const std::vector<std::string> &args, int stdoutFd = -1) const {
    std::vector<std::string> all{"-f", path()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv = argvOf(program, all);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {-1, -1, -1};
    const pid_t child = fork();
    if (child == 0) {
      const int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
      dup2(stdoutFd >= 0 ? stdoutFd : out[1], 1);
      dup2(err[1], 2);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    return {child, out[0], err[0]};
  }
  static Outcome finish(const Started &started) {
    Outcome result{};
    result.out = drain(started.out);
    result.err = drain(started.err);
    close(started.out);
    close(started.err);
    result.status = waitStatus(started.pid);
    return result;
  }
};

TEST_F(CliCounterTest, SteamCodesAgreeWithAnIndependentImplementation) {
  const std::string other = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  write("Steam:" + secret + ";STEAM\nwork:" + other + ";steam,5,30\n");
  const std::vector<long long> times{0, 29, 30, 59, 1000000000, 1700000000, 2000000001,
                                     4294967295LL};
  for (const std::string &base32 : {secret, other}) {
    const std::string name = base32 == secret ? "Steam" : "work";
    const std::vector<std::string> want = steamCodes(base32, times);
    ASSERT_EQ(times.size(), want.size());
    for (size_t i = 0; i < times.size(); i++) {
      SCOPED_TRACE(name + " at " + std::to_string(times[i]));
      const std::string at = std::to_string(times[i]);
      Outcome r = run({"code", "--at", at, name});
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(want[i], r.out);
      // The next step's, as for TOTP, and the seconds until it begins.
      if (i + 1 < times.size() && times[i] + 1 == times[i + 1]) {
        r = run({"code", "--next", "--remaining", "--at", at, name});
        EXPECT_EQ(want[i + 1].substr(0, 5) + " 1\n", r.out);
      }
    }
  }
  // Waiting for the next step, at a fixed time: the code of the step after.
  Outcome r = run({"code", "--wait-if-below", "5", "--remaining", "--at", "58", "steam"});
  EXPECT_EQ(steamCodes(secret, {60})[0].substr(0, 5) + " 30\n", r.out);
  r = run({"list", "--long"});
  EXPECT_EQ("Steam\tSTEAM\t5\t30\nwork\tSTEAM\t5\t30\n", r.out);
}

// Each code call raises the counter in the file first and prints the code of the counter the
// file held; the other lines stay byte for byte.
TEST_F(CliCounterTest, HotpCodesFollowTheCounterInTheFile) {
  const struct {
    std::string options;  // the line's options as the file holds them
    int digits;
    unsigned long long first;
    std::string written;  // the options the first raise writes, without the counter
  } cases[] = {
      {"SHA1,6,,hotp=0", 6, 0, "SHA1,6,,hotp="},
      {"sha1, 8 ,, HOTP = 41", 8, 41, "SHA1,8,,hotp="},
      {"SHA1,7,,hotp=9223372036854775800", 7, 9223372036854775800ull, "SHA1,7,,hotp="},
  };
  const std::string before = "# bank\r\nalpha:GEZDGNBVGY3TQOJQ\r\n";
  const std::string after = "totp:GEZDGNBVGY3TQOJQ;SHA256,8,60\r\n";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.options);
    write(before + "Bank: " + secret + " ;" + c.options + "\r\n" + after);
    for (unsigned long long counter = c.first; counter < c.first + 4; counter++) {
      const bool remaining = counter % 2 == 1;
      Outcome r = run(remaining ? std::vector<std::string>{"code", "--remaining", "ban"}
                                : std::vector<std::string>{"code", "ban"});
      ASSERT_EQ(0, r.status) << r.err;
      std::string want = oathtoolHotp(secret, c.digits, counter);
      if (remaining) want.insert(want.size() - 1, " counter " + std::to_string(counter));
      EXPECT_EQ(want, r.out) << counter;
      EXPECT_EQ("", r.err);
      EXPECT_EQ(before + "Bank: " + secret + " ;" + c.written + std::to_string(counter + 1) +
                    "\r\n" + after,
                read());
    }
    Outcome r = run({"list", "--long"});
    EXPECT_EQ("alpha\tSHA1\t6\t30\nBank\tSHA1\t" + std::to_string(c.digits) + "\thotp=" +
                  std::to_string(c.first + 4) + "\ntotp\tSHA256\t8\t60\n",
              r.out);
  }
}

// The last counter gives its code; after it there is none, and the file stays as it is.
TEST_F(CliCounterTest, TheCounterEnds) {
  write("Bank:" + secret + ";SHA1,6,,hotp=9223372036854775806\r\n");
  Outcome r = run({"code", "Bank"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(oathtoolHotp(secret, 6, 9223372036854775806ull), r.out);
  const std::string last = "Bank:" + secret + ";SHA1,6,,hotp=9223372036854775807\r\n";
  EXPECT_EQ(last, read());
  r = run({"code", "Bank"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("kavrin-cli: The account's counter is at its end (9223372036854775807): it gives no "
            "more codes.\n",
            r.err);
  EXPECT_EQ(last, read());
}

// The options that name a time have no meaning for a counter: refused before anything is
// written, the counter kept.
TEST_F(CliCounterTest, ClockOptionsAreRefusedForHotp) {
  const std::string file = "Bank:" + secret + ";SHA1,6,,hotp=3\r\n";
  write(file);
  const struct {
    std::vector<std::string> args;
    const char *option;
  } cases[] = {
      {{"code", "--at", "1000", "Bank"}, "--at"},
      {{"code", "--remaining", "--at=0", "Bank"}, "--at"},
      {{"code", "--next", "Bank"}, "--next"},
      {{"code", "--wait-if-below", "5", "Bank"}, "--wait-if-below"},
  };
  for (const auto &c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(std::string("kavrin-cli: Bank is an HOTP account: its codes follow its counter, "
                          "not the clock, so it takes no ") +
                  c.option + "\n",
              r.err);
    EXPECT_EQ(file, read());
  }
  EXPECT_EQ(oathtoolHotp(secret, 6, 3), run({"code", "Bank"}).out);
}

// Two programs raising one counter at once: the line check lets one of them through, the
// other fails and says so; never do two print the same code, and each code printed is that of
// a counter of its own. The file's counter counts exactly the codes printed.
TEST_F(CliCounterTest, TwoProgramsRaisingOneCounter) {
  write("Bank:" + secret + ";SHA1,8,,hotp=100\r\n");
  std::map<std::string, unsigned long long> counterOf;  // code -> counter, from oathtool
  std::set<unsigned long long> used;
  int printed = 0, failed = 0;
  for (int round = 0; round < 25; round++) {
    const Started first = start({"code", "--remaining", "Bank"});
    const Started second = start({"code", "--remaining", "Bank"});
    for (const Outcome &r : {finish(first), finish(second)}) {
      if (r.status != 0) {
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ("kavrin-cli: " + changedText + "\n", r.err);
        failed++;
        continue;
      }
      std::istringstream words(r.out);
      std::string code, label;
      unsigned long long counter = 0;
      words >> code >> label >> counter;
      EXPECT_EQ("counter", label) << r.out;
      EXPECT_EQ(oathtoolHotp(secret, 8, counter), code + "\n");
      EXPECT_TRUE(used.insert(counter).second) << "counter " << counter << " printed twice";
      EXPECT_EQ(0u, counterOf.count(code)) << "code " << code << " printed twice";
      counterOf[code] = counter;
      printed++;
    }
  }
  EXPECT_EQ(50, printed + failed);
  EXPECT_EQ("Bank:" + secret + ";SHA1,8,,hotp=" + std::to_string(100 + printed) + "\r\n", read());
  // Every counter from the first to the file's was used once: none was skipped silently.
  for (int i = 0; i < printed; i++) EXPECT_EQ(1u, used.count(100ull + i)) << 100 + i;
}

// The file holds the next counter before the code is shown: a program that cannot print, or
// is killed while it prints, has used its counter, and the next call gives the next one's code,
// never the same one again.
TEST_F(CliCounterTest, TheCounterIsWrittenBeforeTheCodeIsShown) {
  write("Bank:" + secret + ";SHA1,6,,hotp=7\r\n");
  // Standard output that refuses every byte: the code is lost, the counter used.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_LE(0, full);
  Outcome r = finish(start({"code", "Bank"}, full));
  close(full);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("Bank:" + secret + ";SHA1,6,,hotp=8\r\n", read());

  // Standard output a pipe already full that nobody reads: the program blocks printing, after
  // the write, and is killed there.
  int out[2];
  ASSERT_EQ(0, pipe(out));
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(out[1], filler.data(), filler.size()) > 0) {}
  fcntl(out[1], F_SETFL, 0);
  const Started blocked = start({"code", "Bank"}, out[1]);
  close(out[1]);
  bool written = false;
  for (int i = 0; i < 1000 && !written; i++) {  // a bound, not a timing
    written = read() == "Bank:" + secret + ";SHA1,6,,hotp=9\r\n";
    if (!written) usleep(10000);
  }
  EXPECT_TRUE(written) << read();
  kill(blocked.pid, SIGKILL);
  r = finish(blocked);
  close(out[0]);
  EXPECT_EQ(-1, r.status);

  r = run({"code", "Bank"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(oathtoolHotp(secret, 6, 9), r.out);
  EXPECT_EQ("Bank:" + secret + ";SHA1,6,,hotp=10\r\n", read());
}

// A sealed HOTP line: add seals it under the master password; each code raises the counter
// and keeps the sealed field byte for byte, and the codes are the secret's.
TEST_F(CliCounterTest, SealedLinesKeepTheirSealedField) {
  write(testHeader + "# kept\r\n");
  Outcome r = run({"--password-stdin", "add", "--name", "Bank", "--counter", "5"},
                  testPassword + "\n" + secret + "\n");
  ASSERT_EQ(0, r.status) << r.err;
  const std::string file = read();
  const size_t start = file.find("Bank:$");
  ASSERT_NE(std::string::npos, start) << file;
  const size_t semicolon = file.find(';', start);
  ASSERT_NE(std::string::npos, semicolon);
  const std::string sealed = file.substr(start, semicolon - start);  // "Bank:$..."
  EXPECT_EQ(std::string::npos, file.find(secret));
  EXPECT_EQ(testHeader + "# kept\r\n" + sealed + ";SHA1,6,,hotp=5\r\n", file);
  for (unsigned long long counter = 5; counter < 8; counter++) {
    r = run({"--password-stdin", "code", "Bank"}, testPassword + "\n");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(oathtoolHotp(secret, 6, counter), r.out);
    EXPECT_EQ(testHeader + "# kept\r\n" + sealed + ";SHA1,6,,hotp=" +
                  std::to_string(counter + 1) + "\r\n",
              read());
  }
  // Without the password nothing is raised.
  r = run({"code", "Bank"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(testHeader + "# kept\r\n" + sealed + ";SHA1,6,,hotp=8\r\n", read());
}

}  // namespace
