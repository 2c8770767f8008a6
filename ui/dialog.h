#pragma once
// What the windows share: keys in a table, OK and Cancel side by side under the fields, and a
// fixed Tab order.
#include "pm/pm.h"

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

// The buttons under a dialog's fields.
constexpr LONG buttonWidth = 80;
constexpr LONG buttonHeight = 28;
constexpr LONG buttonBottom = 10;

// Places OK and Cancel (DID_OK, DID_CANCEL) side by side, centred in the client's width and 12
// pixels apart; nothing while either is still to be made.
void placeOkCancel(HWND window, LONG width);

// Moves the focus to the next (or previous) control of the list, wrapping around.
void cycleFocus(HWND window, const ULONG *ids, int n, bool backwards);

// Begins the paint of a client drawn on pale grey: the presentation space, with the client's
// rectangle and the height of a line of its font (leading included). WinEndPaint ends it.
HPS beginGreyPaint(HWND window, RECTL *client, LONG *lineHeight);
