#pragma once
// A test fixture for the window layer's own tests: a window class whose procedure records
// every message (see message_log.h), an empty queue before each test, and no window left
// after it.
#include "gui/support/gui_test.h"
#include "gui/support/message_log.h"

namespace gui {

inline PCSZ const recorderClass = "Test.Recorder";

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    messageLog().clear();
    messageLog().behaviour = nullptr;
    WinRegisterClass(1, recorderClass, recordingProc, CS_SIZEREDRAW, 0);
    WinDestroyMsgQueue(1);
    WinCreateMsgQueue(1, 0);
  }

  void TearDown() override {
    messageLog().behaviour = nullptr;
    pmDestroyAllWindows();
    WinDestroyMsgQueue(1);
    WinCreateMsgQueue(1, 0);
  }

  // A hidden frame with a title bar and a client of the recorded class.
  HWND createFrame(HWND *client, ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER) {
    return WinCreateStdWindow(HWND_DESKTOP, 0, &flags, recorderClass, "Test", 0, NULLHANDLE, 0,
                              client);
  }

  // Places, shows and activates a frame, as the program does with its windows.
  static void showFrame(HWND frame, LONG x = 100, LONG y = 100, LONG cx = 320, LONG cy = 250) {
    WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
  }
};

}  // namespace gui
