// The watch on a file: WM_FILECHANGED after each way another program changes it, and after
// each way it is replaced, the watch still on the file that bears the name (a change in place,
// which only a watch on the file itself sees, proves it).
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using gui::messageLog;
namespace fs = std::filesystem;

class PmFileWatchTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    char pattern[] = "/tmp/kavrin-watch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
  }

  void TearDown() override {
    RecordingTest::TearDown();
    fs::remove_all(dir);
  }

  static void put(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static void append(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary | std::ios::app) << content;
  }
  // As an editor or a sync saves: a new file, renamed over the old one.
  void replace(const std::string &path, const std::string &content) const {
    put(dir + "/.new.tmp", content);
    fs::rename(dir + "/.new.tmp", path);
  }

  // A change, then the message for it. What the change before it still had on its way is
  // let through first, so that a message late from it is not taken for this one's.
  bool reported(const std::function<void()> &change) {
    QTest::qWait(100);
    gui::dispatchQueued();
    const int before = messageLog().count(WM_FILECHANGED);
    change();
    return gui::dispatchUntil([before] { return messageLog().count(WM_FILECHANGED) > before; });
  }

  std::string dir;
  HWND frame = NULLHANDLE;
  HWND client = NULLHANDLE;
};

TEST_F(PmFileWatchTest, EachChangeIsReportedAndTheWatchFollowsTheName) {
  struct Step {
    const char *what;
    std::function<void(const std::string &file)> change;
  };
  const auto inPlace = [](const std::string &file) { append(file, "more\n"); };
  const struct {
    const char *what;
    bool fileAtStart;
    std::vector<Step> steps;
  } cases[] = {
      {"written in place", true, {{"append", inPlace}, {"append again", inPlace}}},
      {"replaced by a rename",
       true,
       {{"rename over", [this](const std::string &file) { replace(file, "new\n"); }},
        {"append to the new file", inPlace}}},
      {"deleted and made again",
       true,
       {{"delete", [](const std::string &file) { fs::remove(file); }},
        {"create", [](const std::string &file) { put(file, "back\n"); }},
        {"append to the new file", inPlace}}},
      {"not there at first",
       false,
       {{"create by a rename", [this](const std::string &file) { replace(file, "new\n"); }},
        {"append", inPlace}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir + "/totp.txt";
    fs::remove(file);
    if (c.fileAtStart) put(file, "first\n");
    ASSERT_EQ(WinWatchFile(client, file.c_str()), TRUE);
    for (const Step &step : c.steps) EXPECT_TRUE(reported([&] { step.change(file); })) << step.what;
    messageLog().clear();
  }
  for (const auto &m : messageLog().of(WM_FILECHANGED)) EXPECT_EQ(m.hwnd, client);
}

// A link to a file in another folder, as a file kept in a synced folder is often reached: the
// file replaced there is seen, and so is a change to the new one.
TEST_F(PmFileWatchTest, ALinksFileReplacedInItsOwnFolderIsSeen) {
  fs::create_directory(dir + "/synced");
  const std::string target = dir + "/synced/totp.txt";
  put(target, "first\n");
  const std::string link = dir + "/totp.txt";
  fs::create_symlink(target, link);
  ASSERT_EQ(WinWatchFile(client, link.c_str()), TRUE);
  EXPECT_TRUE(reported([&] {
    put(dir + "/synced/.sync.tmp", "new\n");
    fs::rename(dir + "/synced/.sync.tmp", target);
  }));
  EXPECT_TRUE(reported([&] { append(target, "more\n"); }));
}

// Many changes before the queue is read give one message, and none goes to a window that is
// gone or to a handle that never was.
TEST_F(PmFileWatchTest, OneMessageWaitsAtATimeAndTheWatchEndsWithItsOwner) {
  pmPostOnce(client, WM_FILECHANGED);
  pmPostOnce(client, WM_FILECHANGED);
  gui::dispatchQueued();
  EXPECT_EQ(messageLog().count(WM_FILECHANGED), 1);

  EXPECT_EQ(WinWatchFile(client, (dir + "/missing/totp.txt").c_str()), FALSE)
      << "not even the folder exists";
  EXPECT_EQ(WinWatchFile(client, ""), FALSE);
  EXPECT_EQ(WinWatchFile(0x7777, (dir + "/totp.txt").c_str()), FALSE);
  ASSERT_EQ(WinWatchFile(client, (dir + "/totp.txt").c_str()), TRUE);
  EXPECT_EQ(WinStopWatchFile(client), TRUE);
  EXPECT_EQ(WinStopWatchFile(client), FALSE);
  ASSERT_EQ(WinWatchFile(client, (dir + "/totp.txt").c_str()), TRUE);
  WinDestroyWindow(frame);
  EXPECT_EQ(WinStopWatchFile(client), FALSE) << "the watch went with its owner";
}

}  // namespace
