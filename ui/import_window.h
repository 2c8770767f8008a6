#pragma once
// The "Import accounts" window: each account an import found and what OK will do with it.
#include <cstddef>

#include "pm/pm.h"
#include "transfer/import_list.h"
#include "ui/list_window.h"

constexpr ULONG importListId = listBoxId;

// "name: add", "name: refused: <reason>"...; an account without a name is called by its place.
void importRow(const ImportItem &item, int index, char *row, size_t size);

// Runs the window over the main window (window: its client). True when the user chose OK.
bool runImportWindow(HWND window, const ImportList &list);

constexpr char importWindowClass[] = "TOTP.Import";
MRESULT importWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
