#pragma once
// What the modal windows share: keys in a table, OK and Cancel under the content, a fixed Tab
// order, the client passing the focus on, and painting on pale grey.
#include <cstddef>

#include "pm/pm.h"
#include "ui/modal.h"

// One row of a key table: a virtual key and what it does to the window; the flags are the
// WM_CHAR key flags (KC_SHIFT tells Shift+Tab from Tab where the layer does not).
struct WindowKey {
  USHORT virtualKey;
  void (*action)(HWND window, USHORT flags);
};

// For a WM_CHAR: runs the row of the table for a virtual key going down. True when a row took
// the key; the caller then answers TRUE, else passes the message on.
bool runKeyTable(HWND window, MPARAM mp1, MPARAM mp2, const WindowKey *keys, int count);

template <int count>
bool runKeyTable(HWND window, MPARAM mp1, MPARAM mp2, const WindowKey (&keys)[count]) {
  return runKeyTable(window, mp1, mp2, keys, count);
}

// A modal window's WM_CHAR: the row of its own table, else what every modal window does (Esc).
template <int count>
MRESULT modalKey(HWND window, MPARAM mp1, MPARAM mp2, const WindowKey (&keys)[count]) {
  if (runKeyTable(window, mp1, mp2, keys, count)) return MRFROMLONG(TRUE);
  return modalDefaultProc(window, WM_CHAR, mp1, mp2);
}

// The buttons under a dialog's content.
constexpr LONG buttonWidth = 80;
constexpr LONG buttonHeight = 28;
constexpr LONG buttonBottom = 10;

// Creates OK (DID_OK, the default button) and, when asked, Cancel (DID_CANCEL); WM_SIZE
// places them.
void createButtons(HWND window, bool withCancel);

// Places OK and Cancel side by side, centred in the client's width and 12 pixels apart;
// nothing while either is still to be made.
void placeOkCancel(HWND window, LONG width);

// Places OK alone, centred in the client's width; nothing while it is still to be made.
void placeOk(HWND window, LONG width);

// Moves the focus to the next (or previous) control of the list, wrapping around.
void cycleFocus(HWND window, const ULONG *ids, int n, bool backwards);

// For a WM_SETFOCUS: the client itself takes no input, so whatever gives it the focus means
// the control with that id.
MRESULT passFocusOn(HWND window, MPARAM mp2, ULONG id);

// Begins the paint of a client drawn on the desktop's window colour: the presentation space,
// with the client's rectangle and, when asked, the height of a line of its font (leading
// included). WinEndPaint ends it.
HPS beginDialogPaint(HWND window, RECTL *client, LONG *lineHeight = nullptr);

// Draws a name centred in its row, in the palette's text colour. A name wider than the row loses
// its end rather than both sides, and the window's tool tip then shows all of it; shown gets the
// text drawn.
void drawCutName(HWND window, HPS ps, PCSZ name, const RECTL &row, char *shown, size_t size);
