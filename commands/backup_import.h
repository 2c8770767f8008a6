#pragma once
// File > Import > Backup file...: every account of a phone app's backup, or of a file of links.
#include "commands/outcome.h"
#include "pm/pm.h"

// The file picked in the dialog, its format told by its content; a sealed one asks for its
// password (Cancel imports nothing). A backup that cannot be read or opened says why and writes
// nothing; else the import window lists every account, and OK appends every "add" row in one
// rewrite.
CommandOutcome importBackupFile(HWND owner);
