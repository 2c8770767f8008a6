#pragma once
// Telling the user why a change of the entry file failed.
#include "pm/pm.h"
#include "store/rewrite.h"

// The message box for a failed rewrite, titled "KAVRIN"; nothing for ok.
void showSaveError(HWND owner, RewriteResult result);
