#pragma once
// Running a secondary window modally over the main window, with what every such window does by
// default (modal.cpp), and the error message box (message_box.cpp).
#include "pm/pm.h"

extern bool modalDone;  // set by a modal window's procedure to close it
// Set by a lock, which closes every window over the main one as if cancelled: while it is, a
// modal window's loop ends and a new one returns at once, its outcome unset.
extern bool modalsClosing;

// Creates a frame of the class over the main window (window: the main client), disables the
// main frame and serves the queue until modalDone; then enables, destroys and reactivates.
void runModalWindow(HWND window, PCSZ className, PCSZ title, LONG width, LONG height);

// What a modal window's procedure leaves to the default: WM_CLOSE and Esc end the window
// without its outcome; anything else goes to WinDefWindowProc.
MRESULT modalDefaultProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// Centred placement, truncating toward zero.
LONG centredPosition(LONG ownerPosition, LONG ownerSize, LONG size);

// The movable error box titled "KAVRIN" over the owner.
void showError(HWND owner, PCSZ text);

// showError over a dialog's client, then the focus to its control with that id.
void showErrorAndFocus(HWND dialog, ULONG controlId, PCSZ text);
