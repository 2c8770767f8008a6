#pragma once
// The list window shape: a list box filling the window above OK (and Cancel, when there is a
// choice to make), its rows filled from a table. The import window and the skipped lines
// window are two such tables.
#include <cstddef>

#include "pm/pm.h"

constexpr ULONG listBoxId = 10;

struct ListWindow {
  bool withCancel;  // OK and Cancel side by side; else OK alone, centred
  int (*rowCount)();
  void (*row)(int index, char *text, size_t size);  // the row's text, cut to size
  size_t rowSize;  // the longest row and its NUL; at most maxListRowSize
  long (*more)();  // rows left out, which a last row counts: "... and 12 more"
  PCSZ moreNote;   // what that row says after the count
};

constexpr size_t maxListRowSize = 200;

// Runs a window of that class (its procedure hands the messages to listWindowProc) over the
// main window (owner: its client). True when the user chose OK: the button, Enter anywhere
// but on Cancel, or Enter or a double click on a row.
bool runListWindow(HWND owner, PCSZ className, PCSZ title, LONG width, LONG height);

MRESULT listWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2, const ListWindow &list);
