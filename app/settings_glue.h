#pragma once
// The settings of kavrin.conf in the program: read at start, changed by File > Preferences...,
// and what follows from them (the clipboard's time, the idle lock, the session's lock).
#include "pm/pm.h"
#include "store/settings.h"

extern Settings programSettings;

// Reads kavrin.conf; what it cannot take goes to standard error, one line each.
void readProgramSettings();

// Puts programSettings in force for the main window's client.
void applyProgramSettings(HWND client);

// File > Preferences...: the window, then the file; a file that cannot be written says so,
// and the settings hold until the program ends.
void editPreferences(HWND client);
