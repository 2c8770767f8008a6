#pragma once
// kavrin-cli driven as a process, as a script or a person runs it: arguments, standard input,
// exit status, standard output and error, and the entry file's bytes afterwards. Codes are
// checked against oathtool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clitest {

struct Outcome {
  int status;  // the exit status, or -1 when the program did not exit by itself
  std::string out, err;
};

// Reads fd to its end, or until limitMs pass without a byte.
inline std::string drain(int fd, int limitMs = 10000) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, limitMs) <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
  }
  return text;
}

inline int waitStatus(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// argv for execve: the program, then the arguments.
inline std::vector<char *> argvOf(const std::string &program,
                                  const std::vector<std::string> &args) {
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class CliTest : public ::testing::Test {
 public:
  std::string dir;
  std::vector<std::string> environment;  // "NAME=value", added to the child's
  std::string outputFile;  // when set, the child's standard output: that file in dir, as "> file"
  std::string program = KAVRIN_CLI;  // the program run: the one built, unless a test moves it

  void SetUp() override {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/kavrin-cli-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  std::string path(const std::string &name = "totp.txt") const { return dir + "/" + name; }
  void write(const std::string &bytes, const std::string &name = "totp.txt") const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string &name = "totp.txt") const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string &name) const { return std::filesystem::exists(path(name)); }

  // The program in dir, without a controlling terminal (a new session), so that nothing it
  // does can wait on one; input is its standard input.
  Outcome run(const std::vector<std::string> &args, const std::string &input = "") const {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, "", "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (!outputFile.empty()) {
        const int file = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (file < 0 || dup2(file, 1) < 0) _exit(125);
        close(file);
      }
      unsetenv("KAVRIN_FILE");
      for (const std::string &setting : environment) putenv(const_cast<char *>(setting.c_str()));
      std::vector<char *> argv = argvOf(program, args);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A program that exits without reading its input closes the pipe: the write then fails
    // with EPIPE instead of killing the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {}
    close(in[1]);
    Outcome result{};
    result.out = drain(out[0]);
    result.err = drain(err[0]);
    close(out[0]);
    close(err[0]);
    result.status = waitStatus(child);
    return result;
  }
};

// oathtool's code for a base32 secret at a Unix time.
inline std::string oathtoolCode(const std::string &base32, const char *algorithm, int digits,
                                int interval, long long at) {
  char command[512];
  snprintf(command, sizeof command,
           "oathtool --totp=%s --digits=%d --time-step-size=%ds --now=@%lld --base32 '%s'",
           algorithm, digits, interval, at, base32.c_str());
  FILE *pipe = popen(command, "r");
  if (pipe == nullptr) return "popen failed";
  char line[64] = "";
  if (fgets(line, sizeof line, pipe) == nullptr) line[0] = '\0';
  pclose(pipe);
  return line;
}

// A header for the tests' sealed files: few iterations, so each derivation is quick.
inline const std::string testHeader = "#KDF 1000 AAAQEAYEAUDAOCAJBIFQYDIOB4\r\n";
inline const std::string testPassword = "correct horse";

}  // namespace clitest
