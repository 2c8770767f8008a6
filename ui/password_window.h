#pragma once
// The master password window: one field to unlock, two to set a new password.
#include "pm/pm.h"

extern char passwordText[64];
extern char repeatText[64];
extern bool askTwice;
extern bool passwordAccepted;

constexpr ULONG passwordFieldId = 111;
constexpr ULONG repeatFieldId = 112;

// 1 when a password was accepted into passwordText, 0 when cancelled or not shown.
int runPasswordWindow(HWND owner, bool twice);
void validatePasswordInput(HWND client);
void cyclePasswordFocus(HWND client, bool backwards);
MRESULT passwordWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
