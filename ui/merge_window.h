#pragma once
// The "Merge sync conflicts" window: each account of the conflict copies and what OK will do
// with it, after a row naming its copy when there are several. Nothing is written here; the
// command does that once OK was chosen.
#include <cstddef>

#include "pm/pm.h"
#include "transfer/merge_list.h"
#include "ui/list_window.h"

constexpr ULONG mergeListId = listBoxId;

// The name of the copy at path, without its folder.
const char *copyNameOf(const char *path);

// Runs the window over the main window (window: its client) for a planned list. True when the
// user chose OK.
bool runMergeWindow(HWND window, const MergeList &list);

constexpr char mergeWindowClass[] = "TOTP.Merge";
MRESULT mergeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
