// kavrin.conf: each line that cannot be taken is left out with one line of its own on the
// messages, never fatal; the file is written whole through a temporary file of mode 0600
// that replaces a link rather than follow it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/settings.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;

  void SetUp() override {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/kavrin-settings-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
    path = dir + "/kavrin/kavrin.conf";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string &text) const {
    std::filesystem::create_directories(dir + "/kavrin");
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The settings read over the defaults, and the lines the reader said.
  Settings readBack(std::string *said) const {
    Settings settings = defaultSettings;
    FILE *messages = tmpfile();
    readSettings(path.c_str(), &settings, messages);
    rewind(messages);
    char buffer[4096];
    const size_t n = fread(buffer, 1, sizeof buffer, messages);
    fclose(messages);
    *said = std::string(buffer, n);
    return settings;
  }
};

int lineCount(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

bool sameSettings(const Settings &a, const Settings &b) {
  return a.clipboardClearSeconds == b.clipboardClearSeconds &&
         a.idleLockMinutes == b.idleLockMinutes && a.lockWithSession == b.lockWithSession;
}

// Each file, and what is taken from it over the defaults (30, 0, no), and how many lines
// are reported.
TEST_F(SettingsTest, EachBadLineIsLeftOutWithOneMessage) {
  const struct {
    const char *what;
    std::string file;
    Settings expected;
    int messages;
  } cases[] = {
      {"all three, blanks and comments",
       "# mine\n\n  clipboard-clear-seconds = 0\nidle-lock-minutes=5\r\nlock-with-session =  yes \n",
       {0, 5, true}, 0},
      {"the limits", "clipboard-clear-seconds = 86400\nidle-lock-minutes = 1440\n",
       {86400, 1440, false}, 0},
      {"past the limits", "clipboard-clear-seconds = 86401\nidle-lock-minutes = 1441\n",
       {30, 0, false}, 2},
      {"not numbers", "clipboard-clear-seconds = -1\nidle-lock-minutes = 5m\n"
                      "clipboard-clear-seconds =\nidle-lock-minutes = 99999999999\n",
       {30, 0, false}, 4},
      {"yes and no only", "lock-with-session = true\nlock-with-session = YES\n", {30, 0, false},
       2},
      {"unknown keys and no equals sign", "colour = dark\nidle-lock-minutes 5\n[main]\n",
       {30, 0, false}, 3},
      {"a bad line leaves the good ones", "idle-lock-minutes = x\nidle-lock-minutes = 7\n",
       {30, 7, false}, 1},
      {"a line too long", std::string(300, '#') + "\nidle-lock-minutes = 2\n", {30, 2, false},
       1},
      {"a NUL byte", std::string("idle-lock-minutes = 1\x00\x01\nidle-lock-minutes = 4\n", 46),
       {30, 4, false}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write(c.file);
    std::string said;
    const Settings settings = readBack(&said);
    EXPECT_TRUE(sameSettings(c.expected, settings))
        << settings.clipboardClearSeconds << " " << settings.idleLockMinutes << " "
        << settings.lockWithSession;
    EXPECT_EQ(c.messages, lineCount(said)) << said;
    if (c.messages > 0) {
      EXPECT_NE(std::string::npos, said.find(path)) << said;
    }
  }
}

// No file is no fault and says nothing; a file that is no regular file says so once.
TEST_F(SettingsTest, MissingFileIsSilentAndADirectorySaysSo) {
  std::string said;
  EXPECT_TRUE(sameSettings(defaultSettings, readBack(&said)));
  EXPECT_EQ("", said);
  std::filesystem::create_directories(path);
  EXPECT_TRUE(sameSettings(defaultSettings, readBack(&said)));
  EXPECT_EQ(1, lineCount(said)) << said;
}

// Written, the folders made, mode 0600, and read back the same; every value the reader takes.
TEST_F(SettingsTest, WrittenSettingsReadBackTheSame) {
  for (const Settings s : {Settings{0, 0, false}, Settings{86400, 1440, true}, Settings{45, 3, true}}) {
    ASSERT_EQ(SettingsWrite::ok, writeSettings(path.c_str(), s));
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    std::string said;
    EXPECT_TRUE(sameSettings(s, readBack(&said)));
    EXPECT_EQ("", said);
    EXPECT_FALSE(std::filesystem::exists(path + ".$$$"));
  }
}

// A link in the file's place (planted by someone, or the user's own) is replaced, and the file
// it led to is left as it was; something in the temporary file's place that is not ours to
// remove stops the write, and the file stays as it was.
TEST_F(SettingsTest, WritingNeverFollowsALinkNorWritesIntoAnotherFile) {
  write("idle-lock-minutes = 9\n");
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "precious\n";
  std::filesystem::remove(path);
  std::filesystem::create_symlink(victim, path);
  ASSERT_EQ(SettingsWrite::ok, writeSettings(path.c_str(), Settings{1, 2, true}));
  EXPECT_EQ("precious\n", read(victim));
  EXPECT_FALSE(std::filesystem::is_symlink(path));

  const std::string before = read(path);
  std::filesystem::create_symlink(victim, path + ".$$$");
  EXPECT_EQ(SettingsWrite::writeFailed, writeSettings(path.c_str(), Settings{5, 6, false}));
  EXPECT_EQ("precious\n", read(victim));
  EXPECT_EQ(before, read(path));
}

// XDG_CONFIG_HOME when it is absolute, else ~/.config.
TEST_F(SettingsTest, PathFollowsTheBaseDirectoryRules) {
  const char *savedConfig = getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = savedConfig != nullptr ? savedConfig : "";
  const char *savedHome = getenv("HOME");
  const std::string keptHome = savedHome != nullptr ? savedHome : "";
  const struct {
    const char *config;  // nullptr: unset
    const char *home;
    const char *expected;  // nullptr: no path
  } cases[] = {
      {"/x/conf", "/home/me", "/x/conf/kavrin/kavrin.conf"},
      {"relative", "/home/me", "/home/me/.config/kavrin/kavrin.conf"},
      {"", "/home/me", "/home/me/.config/kavrin/kavrin.conf"},
      {nullptr, "/home/me", "/home/me/.config/kavrin/kavrin.conf"},
      {nullptr, "", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.config != nullptr ? c.config : "(unset)");
    if (c.config != nullptr) setenv("XDG_CONFIG_HOME", c.config, 1);
    else unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    char got[settingsPathSize];
    const bool found = settingsFilePath(got);
    EXPECT_EQ(c.expected != nullptr, found);
    if (c.expected != nullptr && found) {
      EXPECT_STREQ(c.expected, got);
    }
  }
  if (savedConfig != nullptr) setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
