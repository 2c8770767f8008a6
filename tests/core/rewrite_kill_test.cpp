// Kills a process that rewrites the entry file without pause (New, Modify, Delete and password
// changes on a file of a few dozen entries with comments) with SIGKILL at random moments, and
// checks after each kill that the file holds either the complete content it had before the
// rewrite under way or the complete content that rewrite makes: never missing, empty or cut.
//
// Sealed secrets get fresh nonces on each write, so contents are compared by their meaning
// (tests/tools/file_meaning.h): every byte the same except that each sealed secret counts by
// the value it opens to. Before each rewrite the driver logs the meaning of the file as it is
// and the meaning it will have (it does the same operation on a copy first); the file after a
// kill must mean one of the two on the last complete line of the log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/file_meaning.h"

namespace {

constexpr int killCount = 300;
constexpr int longestWaitMicroseconds = 40000;

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool exists(const std::string &path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// A file as people keep it: comments, blank lines, a line the program cannot read, options,
// LF line ends on some lines and CR LF on others.
std::string realisticFile() {
  std::string text = "# accounts of the household\n\n";
  for (int i = 0; i < 36; i++) {
    if (i % 9 == 0) text += "# group " + std::to_string(i / 9) + "\r\n";
    text += "account " + std::to_string(i) + ":GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    text += i % 3 == 0 ? ";SHA256,8,60" : "";
    text += i % 2 == 0 ? "\r\n" : "\n";
  }
  text += "a line without its colon\n# the end\n";
  return text;
}

// The (before, after) meanings on the complete lines of the driver's log.
std::vector<std::pair<std::string, std::string>> logEntries(const std::string &log) {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t start = 0;
  for (size_t lf; (lf = log.find('\n', start)) != std::string::npos; start = lf + 1) {
    std::string line = log.substr(start, lf - start);
    size_t blank = line.find(' ');
    if (blank != std::string::npos)
      entries.emplace_back(line.substr(0, blank), line.substr(blank + 1));
  }
  return entries;
}

class RewriteKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrin-kill-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(RewriteKillTest, NoKillLeavesTheFileMissingEmptyOrPartial) {
  const std::string file = dir + "/totp.txt", log = dir + "/log", temp = dir + "/totp.$$$";
  std::ofstream(file, std::ios::binary) << realisticFile();
  std::string lastGood = filemeaning::meaningHash(readFile(file));
  std::mt19937 random(20240611);
  int losses = 0, leftTemp = 0;
  long rewrites = 0;
  for (int kill = 0; kill < killCount; kill++) {
    std::ofstream(log, std::ios::trunc);
    std::string seed = std::to_string(random());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(REWRITE_DRIVER, REWRITE_DRIVER, file.c_str(), "loop", seed.c_str(), log.c_str(),
            nullptr);
      _exit(127);
    }
    usleep(useconds_t(random() % longestWaitMicroseconds));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // The driver ends by itself only when a rewrite failed with nothing to make it fail.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the driver ended on its own with status " << status;

    auto entries = logEntries(readFile(log));
    rewrites += long(entries.size());
    if (!entries.empty()) {
      ASSERT_EQ(lastGood, entries.front().first)
          << "the driver saw another file than the last check";
    }
    std::string content = exists(file) ? readFile(file) : "";
    std::string meaning = filemeaning::meaningHash(content);
    bool whole = !content.empty() && (entries.empty() ? meaning == lastGood
                                                      : meaning == entries.back().first ||
                                                            meaning == entries.back().second);
    if (!whole) {
      losses++;
      ADD_FAILURE() << "after kill " << kill << " the file is "
                    << (exists(file) ? "neither the old nor the new content" : "missing") << " ("
                    << content.size() << " bytes)";
      std::ofstream(file, std::ios::binary) << realisticFile();
      meaning = filemeaning::meaningHash(realisticFile());
    }
    lastGood = meaning;
    if (exists(temp)) leftTemp++;
  }
  printf(
      "kill test: %d kills, %d losses (%ld rewrites logged between them; %d kills left a "
      "temporary file behind, the entry file whole)\n",
      killCount, losses, rewrites, leftTemp);
  EXPECT_EQ(0, losses);
}

}  // namespace
