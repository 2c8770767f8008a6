// File > Preferences...: the three settings typed into the window are written to kavrin.conf
// and read back as the program starts; a field out of range is refused with the focus on it;
// a bad file costs a line on standard error each and never the start.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/settings_glue.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "ui/clipboard.h"
#include "ui/preferences_window.h"

using namespace gui;

namespace {

constexpr char preferencesTitle[] = "Preferences";

class PreferencesTest : public MainWindowTest {
 protected:
  std::string confPath;

  void SetUp() override {
    MainWindowTest::SetUp();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    confPath = dir + "/config/kavrin/kavrin.conf";
    programSettings = defaultSettings;
    readProgramSettings();  // as start-up does: no file yet
  }
  void TearDown() override {
    programSettings = defaultSettings;
    applyProgramSettings(client);
    unsetenv("XDG_CONFIG_HOME");
    MainWindowTest::TearDown();
  }

  std::string conf() const {
    std::ifstream in(confPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // File > Preferences... by its mnemonics, with the steps inside the window.
  void inPreferences(std::vector<Step> steps) {
    runWhile(std::move(steps), [] {
      ASSERT_NE(nullptr, openMenu(Qt::Key_F));
      press(Qt::Key_F);
    });
    waitFor([] { return !windowUp(preferencesTitle); });
  }
};

// Shown as they are, typed anew, saved with OK: the file holds them, the program follows them
// at once, and a start reads them back.
TEST_F(PreferencesTest, TypedSettingsGoToTheFileAndComeBackAtStart) {
  inPreferences({{whenUp(preferencesTitle), [] {
                    EXPECT_EQ(clipboardSecondsFieldId, focusedId());
                    EXPECT_EQ("30", textOf(focusWindow()));
                    EXPECT_EQ("0", textOf(control(idleMinutesFieldId)));
                    EXPECT_EQ("no", textOf(control(sessionLockFieldId)));
                    retype("45");
                    press(Qt::Key_Tab);
                    retype("7");
                    press(Qt::Key_Tab);
                    retype("Yes");
                    press(Qt::Key_Return);
                  }}});
  EXPECT_EQ(
      "# KAVRIN's settings, written by File > Preferences...\n"
      "clipboard-clear-seconds = 45\nidle-lock-minutes = 7\nlock-with-session = yes\n",
      conf());
  EXPECT_EQ(45u, clipboardClearSeconds);
  EXPECT_EQ(7u, programSettings.idleLockMinutes);

  programSettings = defaultSettings;
  readProgramSettings();
  EXPECT_EQ(45u, programSettings.clipboardClearSeconds);
  EXPECT_EQ(7u, programSettings.idleLockMinutes);
  EXPECT_TRUE(programSettings.lockWithSession);
}

// A value out of range is named in a message, the focus goes back to its field, and nothing
// is written until it is right; Esc then leaves the file and the settings as they were.
TEST_F(PreferencesTest, OutOfRangeIsRefusedAndEscChangesNothing) {
  const struct {
    ULONG field;
    const char *text;
    const char *message;
  } cases[] = {
      {clipboardSecondsFieldId, "86401", "clipboard"},
      {idleMinutesFieldId, "1441", "idle minutes"},
      {idleMinutesFieldId, "", "idle minutes"},
      {sessionLockFieldId, "maybe", "yes or no"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    inPreferences({{whenUp(preferencesTitle),
                    [&] {
                      tabTo(c.field);
                      retype(c.text);
                      pressKeyInNextMessageBox(Qt::Key_Return);
                      press(Qt::Key_Return);
                    }},
                   {[] { return openMessageBox() == nullptr && windowUp(preferencesTitle); },
                    [&] {
                      EXPECT_NE(std::string::npos,
                                lastMessageBox().text.toStdString().find(c.message));
                      EXPECT_EQ(c.field, focusedId());
                      press(Qt::Key_Escape);
                    }}});
    EXPECT_FALSE(std::filesystem::exists(confPath));
    EXPECT_EQ(30u, programSettings.clipboardClearSeconds);
    EXPECT_EQ(0u, programSettings.idleLockMinutes);
  }
}

// The program itself on a bad kavrin.conf: it starts (and here ends after its first paint),
// each line it cannot take named on standard error, the good ones taken.
TEST_F(PreferencesTest, BadFileLinesAreReportedAndTheProgramStarts) {
  std::filesystem::create_directories(dir + "/config/kavrin");
  std::ofstream(confPath) << "idle-lock-minutes = soon\nfont = big\nclipboard-clear-seconds = 5\n";
  const std::string errors = dir + "/stderr";
  const std::string command = "cd '" + dir + "' && XDG_CONFIG_HOME='" + dir +
                              "/config' QT_QPA_PLATFORM=offscreen KAVRIN_EXIT_AFTER_FIRST_PAINT=1 " +
                              KAVRIN_PROGRAM + " totp.txt 2>'" + errors + "'";
  const int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  std::ifstream in(errors);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("kavrin: ", 0) == 0) lines.push_back(line);
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("kavrin.conf line 1:"));
  EXPECT_NE(std::string::npos, lines[1].find("kavrin.conf line 2: unknown key"));
}

}  // namespace
