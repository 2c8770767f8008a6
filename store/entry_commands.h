#pragma once
// New, Modify and Delete: the editor or a question, the rewrite, the reload.
#include "pm/pm.h"

// index -1 makes a new entry; otherwise modifies that entry of the table.
void editEntry(HWND owner, int index);
void deleteEntry(HWND owner, int index);

// The message box for a failed rewrite; nothing for ok.
void showSaveError(HWND owner, int result);
