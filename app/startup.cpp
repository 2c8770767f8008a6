// The program's start and end: everything between runs from the message loop.
#include "app/startup.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/settings_glue.h"
#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/load.h"
#include "ui/code_window.h"
#include "ui/entry_editor.h"
#include "ui/import_window.h"
#include "ui/merge_window.h"
#include "ui/password_window.h"
#include "ui/preferences_window.h"
#include "ui/qr_window.h"
#include "ui/skipped_window.h"
#include "vault/master_key.h"
#include "commands/unlock.h"

void takeDataFilePath(int argc, char **argv) {
  const char *file = entryFileArgument(argc, argv);
  if (file == nullptr) return;
  // A cut path would name another file, which edits would then create or change.
  if (!setDataFilePath(file))
    fprintf(stderr, "kavrin: Cannot open %s: the path is longer than %d characters.\n", file,
            dataFilePathSize - 1);
}

namespace {
struct WindowClass {
  PCSZ name;
  PFNWP procedure;
  ULONG style;
};

// The modal windows keep their controls out of their own paint.
constexpr ULONG modalStyle = CS_SIZEREDRAW | CS_CLIPCHILDREN;
const WindowClass windowClasses[] = {
    {mainWindowClass, clientWindowProc, CS_SIZEREDRAW},
    {codeWindowClass, codeWindowProc, modalStyle},
    {entryEditorClass, entryEditorProc, modalStyle},
    {passwordWindowClass, passwordWindowProc, modalStyle},
    {skippedWindowClass, skippedWindowProc, modalStyle},
    {importWindowClass, importWindowProc, modalStyle},
    {mergeWindowClass, mergeWindowProc, modalStyle},
    {qrWindowClass, qrWindowProc, modalStyle},
    {preferencesWindowClass, preferencesWindowProc, modalStyle},
};
}  // namespace

void registerWindowClasses(HAB anchor) {
  for (const WindowClass &c : windowClasses)
    WinRegisterClass(anchor, c.name, c.procedure, c.style, 0);
}

// No menu, icon or accelerator flags: the menu is built at run time and the client takes the keys.
HWND createMainWindow(HWND *client) {
  ULONG flags =
      FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST;
  return WinCreateStdWindow(HWND_DESKTOP, 0, &flags, mainWindowClass, "TOTP", 0, NULLHANDLE, 0,
                            client);
}

void showMainWindow(HWND frame) {
  WinSetWindowPos(frame, HWND_TOP, 100, 100, 320, 250,
                  SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
}

void unlockAndLoad(HWND client) {
  if (!unlockAtStart(client)) {
    WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
    return;
  }
  // Watched before the load: a change made while the file is read is then seen too.
  watchEntryFile(client);
  noteLoadedStamp();
  loadEntries();
  listLoaded(client, 0);
  applyProgramSettings(client);
}

void runMessageLoop(HAB anchor) {
  QMSG message;
  while (WinGetMsg(anchor, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(anchor, &message);
}

int runProgram(int argc, char **argv) {
  takeDataFilePath(argc, argv);
  readProgramSettings();
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  // Before the first window: docks and task switchers read both when it is mapped.
  pmSetDesktopIdentity(anchor, KAVRIN_APP_ID, KAVRIN_APP_ID);
  registerWindowClasses(anchor);
  HWND client = NULLHANDLE;
  const HWND frame = createMainWindow(&client);
  if (frame != NULLHANDLE) {
    buildMenu(frame);
    showMainWindow(frame);
    unlockAndLoad(client);
    runMessageLoop(anchor);
    WinDestroyWindow(frame);
  }
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
  wipeBytes(keyState.masterKey, sizeof keyState.masterKey);
  return 0;
}
