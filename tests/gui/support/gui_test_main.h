#pragma once
// main() of a GUI test executable: the application object, headless unless a platform is
// named, then every test. Include in exactly one file of each test executable.
#include "gui/support/gui_test.h"

#include <cstdlib>
#include <unistd.h>

namespace gui {

inline QtMessageHandler standardMessages = nullptr;

// The offscreen platform warns of every raise() and size hint; the rest is worth reading.
inline void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (!text.startsWith(QLatin1String("This plugin does not support")))
    standardMessages(type, context, text);
}

// A test that waits for a window forever is a failure, not a stuck build: each test gets a
// minute, far more than any needs, then the process ends with SIGALRM.
class Watchdog : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { alarm(60); }
  void OnTestEnd(const ::testing::TestInfo &) override { alarm(0); }
};

}  // namespace gui

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::standardMessages = qInstallMessageHandler(gui::quietMessages);
  QApplication application(argc, argv);
  WinInitialize(0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new gui::Watchdog);
  const int result = RUN_ALL_TESTS();
  WinTerminate(1);  // windows a test left go before the application object
  return result;
}
