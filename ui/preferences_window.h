#pragma once
// File > Preferences...: the settings of kavrin.conf in the form shape.
#include "pm/pm.h"
#include "store/settings.h"

constexpr ULONG clipboardSecondsFieldId = 131;
constexpr ULONG idleMinutesFieldId = 132;
constexpr ULONG sessionLockFieldId = 133;

// Shows *settings in the window; OK with valid fields writes them back into *settings and
// answers true; Cancel, Esc or closing answers false and leaves *settings alone.
bool runPreferencesWindow(HWND owner, Settings *settings);

// OK or Enter: a field out of its range gets a message and the focus; otherwise the window
// ends with the values taken.
void validatePreferences(HWND client);

constexpr char preferencesWindowClass[] = "TOTP.Preferences";
MRESULT preferencesWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
