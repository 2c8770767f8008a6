#pragma once
// Start-up, the message loop and shutdown, as steps that main runs in order.
#include "pm/pm.h"

// The first argument that is no option (entryFileArgument) names the entry file; none keeps
// "totp.txt". A path of more than 259 characters is refused on standard error, and the file is
// then never opened or written.
void takeDataFilePath(int argc, char **argv);

// The main window's class and those of the modal windows, each named beside its procedure.
void registerWindowClasses(HAB anchor);

// The main frame, created hidden and titled "TOTP", with its client; 0 when it failed.
HWND createMainWindow(HWND *client);

// Places the frame at (100, 100) with 320 x 250 pixels, shows and activates it.
void showMainWindow(HWND frame);

// Asks for the master password when the file has one, then watches the file (see
// watchEntryFile), loads it and fills the list; a refusal posts WM_QUIT instead and leaves the
// title "TOTP".
void unlockAndLoad(HWND client);

// Serves the queue until WM_QUIT.
void runMessageLoop(HAB anchor);

// Every step from the command line to the wiped key; the exit status, always 0.
int runProgram(int argc, char **argv);
