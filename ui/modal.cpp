// Running a secondary window modally over the main window, on the one message queue.
#include "ui/modal.h"

#include "ui/dialog.h"

bool modalDone;
bool modalsClosing;

namespace {
void endModal(HWND, USHORT) { modalDone = true; }

// The keys of every modal window, after those of its own table.
const WindowKey modalKeys[] = {{VK_ESC, endModal}};
}  // namespace

MRESULT modalDefaultProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CLOSE:  // never the default's: it would post WM_QUIT and end the program
      endModal(window, 0);
      return 0;
    case WM_CHAR:
      if (runKeyTable(window, mp1, mp2, modalKeys)) return MRFROMLONG(TRUE);
      break;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

// C++ division truncates toward zero: a difference of -101 gives -50, not -51.
LONG centredPosition(LONG ownerPosition, LONG ownerSize, LONG size) {
  return ownerPosition + (ownerSize - size) / 2;
}

void runModalWindow(HWND window, PCSZ className, PCSZ title, LONG width, LONG height) {
  const HAB anchor = WinQueryAnchorBlock(window);
  const HWND mainFrame = WinQueryWindow(window, QW_PARENT);
  modalDone = false;
  if (modalsClosing) return;  // as after a cancel: the caller finds its outcome unset

  ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
  HWND client = NULLHANDLE;
  const HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &flags, className, title, 0, NULLHANDLE, 0, &client);
  if (frame == NULLHANDLE) return;  // the caller finds its outcome unset, as after a cancel
  WinSetOwner(frame, mainFrame);

  // Not kept on the screen: a window wider than the main one starts left of it.
  SWP owner{};
  WinQueryWindowPos(mainFrame, &owner);
  WinSetWindowPos(frame, HWND_TOP, centredPosition(owner.x, owner.cx, width),
                  centredPosition(owner.y, owner.cy, height), width, height,
                  SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
  WinEnableWindow(mainFrame, FALSE);

  QMSG message;
  while (!modalDone && !modalsClosing) {
    if (!WinGetMsg(anchor, &message, NULLHANDLE, 0, 0)) {
      // The quit was meant for the program: hand it on to the main loop.
      WinPostMsg(mainFrame, WM_QUIT, MPVOID, MPVOID);
      break;
    }
    WinDispatchMsg(anchor, &message);
  }

  // Enabled before the destruction, so that the activation can go back to the main frame.
  WinEnableWindow(mainFrame, TRUE);
  WinDestroyWindow(frame);
  WinSetActiveWindow(HWND_DESKTOP, mainFrame);
}
