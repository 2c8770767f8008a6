// kavrin-cli on a terminal, as a person uses it: a pseudo-terminal the test types into after
// each prompt. What is typed for a password or a secret must not come back on the screen.
#include <signal.h>
#include <sys/resource.h>

#include "cli/cli_support.h"
#include "tools/proc_memory.h"

using namespace clitest;

namespace {
struct Exchange {
  std::string prompt;  // waited for on the terminal
  std::string typed;   // then typed, Enter included
};
struct Session {
  int status;
  std::string screen;  // everything the terminal showed
};

class CliTerminalTest : public CliTest {
 public:
  // The program started in dir with a pseudo-terminal as its controlling terminal and its
  // standard streams, the terminal's other end in *master; coreFiles lifts the core file limit
  // for it, as a user's shell may. The child's process id.
  pid_t startOnTerminal(const std::vector<std::string> &args, int *master, bool coreFiles = false) {
    const pid_t child = forkpty(master, nullptr, nullptr, nullptr);
    if (child == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("KAVRIN_FILE");
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      if (coreFiles) setrlimit(RLIMIT_CORE, &unlimited);
      std::vector<char *> argv = argvOf(KAVRIN_CLI, args);
      execv(KAVRIN_CLI, argv.data());
      _exit(127);
    }
    return child;
  }

  // The program on a terminal, answering each prompt as the script says.
  Session converse(const std::vector<std::string> &args, const std::vector<Exchange> &script) {
    int master = -1;
    const pid_t child = startOnTerminal(args, &master);
    Session session{-1, ""};
    for (const Exchange &step : script) {
      if (!readUntil(master, step.prompt, &session.screen)) {
        ADD_FAILURE() << "no \"" << step.prompt << "\" on the terminal: " << session.screen;
        break;
      }
      if (::write(master, step.typed.data(), step.typed.size()) < 0) break;
    }
    session.screen += drain(master, 10000);  // to the end: read fails once the child is gone
    close(master);
    session.status = waitStatus(child);
    return session;
  }

  static bool readUntil(int fd, const std::string &text, std::string *screen) {
    for (;;) {
      if (screen->find(text) != std::string::npos) return true;
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, 10000) <= 0) return false;
      char buffer[256];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got <= 0) return false;
      screen->append(buffer, size_t(got));
    }
  }

  void writeSealed() {
    write(testHeader);
    ASSERT_EQ(0, run({"--password-stdin", "add", "--name", "mail"},
                     testPassword + "\nJBSWY3DPEHPK3PXP\n").status);
  }
};

TEST_F(CliTerminalTest, PasswordIsAskedWithTheEchoOff) {
  writeSealed();
  Session s = converse({"code", "--at", "1000", "mail"},
                       {{"Master password: ", testPassword + "\r"}});
  EXPECT_EQ(0, s.status) << s.screen;
  std::string code = oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 1000);
  code.pop_back();
  EXPECT_NE(std::string::npos, s.screen.find(code)) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find("horse")) << s.screen;
}

// Ctrl-C at the prompt ends the program and gives the terminal its echo back.
TEST_F(CliTerminalTest, InterruptAtThePromptPutsTheEchoBack) {
  writeSealed();
  int master = -1;
  const pid_t child = startOnTerminal({"code", "mail"}, &master);
  std::string screen;
  ASSERT_TRUE(readUntil(master, "Master password: ", &screen)) << screen;
  termios settings{};
  ASSERT_EQ(0, tcgetattr(master, &settings));
  EXPECT_EQ(0u, settings.c_lflag & ECHO) << "the echo is off while the password is typed";
  ASSERT_EQ(1, ::write(master, "\x03", 1));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  ASSERT_EQ(0, tcgetattr(master, &settings));
  EXPECT_NE(0u, settings.c_lflag & ECHO);
  close(master);
}

// What a shell command prints, its last line end dropped.
std::string commandOutput(const std::string &command) {
  std::string output;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
  }
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Where the address of a symbol of kavrin-cli lies in the running process: its value from
// the symbol table, moved by where the program was loaded when it is position-independent.
uintptr_t addressIn(pid_t pid, const char *symbol) {
  const std::string program = KAVRIN_CLI;
  std::string value = commandOutput("nm " + program + " | awk '$3 == \"" + symbol + "\" {print $1}'");
  if (value.empty()) return 0;
  uintptr_t address = uintptr_t(std::stoull(value, nullptr, 16));
  if (commandOutput("readelf -h " + program + " | awk '/Type:/ {print $2}'") == "DYN") {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string real = std::filesystem::canonical(program).string();
    std::string line;
    while (std::getline(maps, line)) {
      if (line.size() < real.size() || line.compare(line.size() - real.size(), real.size(), real) != 0)
        continue;
      address += uintptr_t(std::stoull(line.substr(0, line.find('-')), nullptr, 16));
      break;
    }
  }
  return address;
}

// At the password prompt, before anything is typed, the process makes no core file and keeps
// the pages of its key state and of its typed passwords out of any dump and out of swap. The
// test raises the core file limit for it, as a user's shell might, and the kernel here writes
// core files into the current directory; SIGSEGV then must leave none.
TEST_F(CliTerminalTest, APasswordPromptLeavesNothingForACoreFile) {
  writeSealed();
  int master = -1;
  const pid_t child = startOnTerminal({"code", "mail"}, &master, true);
  std::string screen;
  ASSERT_TRUE(readUntil(master, "Master password: ", &screen)) << screen;

  std::ifstream limits("/proc/" + std::to_string(child) + "/limits");
  std::string line, soft, hard;
  while (std::getline(limits, line))
    if (line.rfind("Max core file size", 0) == 0) std::istringstream(line.substr(18)) >> soft >> hard;
  EXPECT_EQ("0", soft);
  EXPECT_EQ("0", hard);

  const std::string smapsPath = "/proc/" + std::to_string(child) + "/smaps";
  if (geteuid() != 0) {
    // A process that may not be dumped keeps its memory from the user's other processes too.
    std::ifstream smaps(smapsPath);
    std::string first;
    EXPECT_FALSE(std::getline(smaps, first)) << "smaps readable: the process is dumpable";
  } else {
    for (const char *symbol : {"keyState", "typedSecrets"}) {
      SCOPED_TRACE(symbol);
      const uintptr_t at = addressIn(child, symbol);
      if (at == 0) {
        ADD_FAILURE() << "no symbol in " << KAVRIN_CLI;
        continue;
      }
      const std::string flags = proctest::vmFlagsAt(child, at);
      EXPECT_TRUE(proctest::hasFlag(flags, "dd")) << flags;
      if (!proctest::addressSanitizer) {
        EXPECT_TRUE(proctest::hasFlag(flags, "lo")) << flags;
      }
    }
  }

  ASSERT_EQ(0, kill(child, SIGSEGV));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  close(master);
  if (!proctest::addressSanitizer) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  }
  EXPECT_FALSE(WIFSIGNALED(status) && WCOREDUMP(status));
  for (const auto &file : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(std::string::npos, file.path().filename().string().find("core"))
        << file.path() << " was left behind";
}

// The password from the terminal, the secret from standard input, also a terminal here: both
// typed unseen.
TEST_F(CliTerminalTest, AddAsksPasswordAndSecretUnseen) {
  writeSealed();
  Session s = converse({"add", "--name", "bank"}, {{"Master password: ", testPassword + "\n"},
                                                   {"Secret (base32): ", "gezdgnbvgy3tqojq\n"}});
  EXPECT_EQ(0, s.status) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find("horse")) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find("gezd")) << s.screen;
  EXPECT_NE(std::string::npos, read().find("\r\nbank:$"));
  Outcome r = run({"--password-stdin", "code", "--at", "77", "bank"}, testPassword + "\n");
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA1", 6, 30, 77), r.out);
}

TEST_F(CliTerminalTest, PasswdOnTheTerminal) {
  writeSealed();
  Session s = converse({"passwd"}, {{"Master password: ", testPassword + "\n"},
                                    {"Master password (again): ", testPassword + "\n"},
                                    {"New master password: ", "brand new\n"},
                                    {"Repeat the new password: ", "brand new\n"}});
  EXPECT_EQ(0, s.status) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find("brand")) << s.screen;
  Outcome r = run({"--password-stdin", "code", "--at", "77", "mail"}, "brand new\n");
  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 77), r.out);
}

TEST_F(CliTerminalTest, RemoveAsksOnTheTerminal) {
  write("keep:JBSWY3DPEHPK3PXP\r\ngo:GEZDGNBVGY3TQOJQ\r\n");
  const struct {
    const char *answer;
    int status;
    std::string file;
  } cases[] = {
      {"\n", 1, "keep:JBSWY3DPEHPK3PXP\r\ngo:GEZDGNBVGY3TQOJQ\r\n"},
      {"no\n", 1, "keep:JBSWY3DPEHPK3PXP\r\ngo:GEZDGNBVGY3TQOJQ\r\n"},
      {"y\n", 0, "keep:JBSWY3DPEHPK3PXP\r\n"},
  };
  for (const auto &c : cases) {
    Session s = converse({"remove", "go"}, {{"Delete the entry \"go\"? [y/N] ", c.answer}});
    EXPECT_EQ(c.status, s.status) << c.answer << s.screen;
    EXPECT_EQ(c.file, read());
  }
}

// The question names the entry whole, as the file holds it, and with nothing in it that the
// terminal would obey: here a title that would be set and a bell that would ring.
TEST_F(CliTerminalTest, RemoveAsksWithTheWholeNameMadePrintable) {
  const std::string name = "Example Corporation Single Sign-On:someone\x1b]0;owned\x07.example";
  write(name + ":JBSWY3DPEHPK3PXP\r\n");
  Session s = converse({"remove", name},
                       {{"Delete the entry \"Example Corporation Single Sign-On:someone\\x1b]0;"
                         "owned\\x07.example\"? [y/N] ",
                         "y\n"}});
  EXPECT_EQ(0, s.status) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find('\x1b')) << s.screen;
  EXPECT_EQ("", read());
}

// On a screen the links come after a warning; into a pipe without one (CliReadTest).
TEST_F(CliTerminalTest, ExportWarnsOnATerminal) {
  write("alpha:JBSWY3DPEHPK3PXP\r\n");
  Session s = converse({"export"}, {});
  EXPECT_EQ(0, s.status);
  const size_t warning = s.screen.find("warning: these links hold the secrets in clear");
  EXPECT_NE(std::string::npos, warning) << s.screen;
  EXPECT_LT(warning, s.screen.find("otpauth://totp/alpha?secret=JBSWY3DPEHPK3PXP"));
}
// A sealed backup on a terminal: the master password, then the backup's, both unseen. (A file
// neither links nor JSON is taken for andOTP's sealed backup; these bytes open as none.)
TEST_F(CliTerminalTest, ImportAsksBothPasswordsUnseen) {
  writeSealed();
  const std::string entries = read();
  write(std::string(12, '\x01') + std::string(40, '\xa5'), "backup.json.aes");
  Session s = converse({"import", "backup.json.aes"},
                       {{"Master password: ", testPassword + "\r"},
                        {"Password of the backup: ", "typed-for-the-backup\r"}});
  EXPECT_EQ(1, s.status) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find(testPassword)) << s.screen;
  EXPECT_EQ(std::string::npos, s.screen.find("typed-for-the-backup")) << s.screen;
  EXPECT_EQ(entries, read());
}

// export --encrypt asks the vault's new password twice; an empty one or two that differ stop
// it before anything is written.
TEST_F(CliTerminalTest, ExportEncryptAsksThePasswordTwice) {
  write("alpha:JBSWY3DPEHPK3PXP\r\n");
  const struct {
    std::vector<Exchange> script;
    std::string message;
  } cases[] = {
      {{{"New password of the backup: ", "first-typed\r"},
        {"Repeat the password of the backup: ", "second-typed\r"}},
       "The two entries are different."},
      {{{"New password of the backup: ", "\r"}}, "Please enter a password."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    Session s = converse({"export", "--format", "aegis", "--encrypt", "-o", "vault.json"},
                         c.script);
    EXPECT_EQ(2, s.status);
    EXPECT_NE(std::string::npos, s.screen.find(c.message)) << s.screen;
    EXPECT_EQ(std::string::npos, s.screen.find("-typed")) << s.screen;
    EXPECT_EQ(std::string::npos, s.screen.find("Repeat", s.screen.find(c.message)));
    EXPECT_FALSE(exists("vault.json"));
  }
}
}  // namespace
