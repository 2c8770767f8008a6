#pragma once
// The "Skipped lines" window: which lines of the entry file the last load left out, and why.
#include <cstddef>

#include "pm/pm.h"
#include "store/skipped_lines.h"
#include "ui/list_window.h"

constexpr ULONG skippedListId = listBoxId;

// Runs the window over the main window (window: its client) until the user closes it.
void openSkippedLinesWindow(HWND window);

constexpr char skippedWindowClass[] = "TOTP.Skipped";
MRESULT skippedWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
