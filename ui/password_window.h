#pragma once
// The master password window: one field to unlock, two to set a new password.
#include "pm/pm.h"

extern char passwordText[64];  // the accepted password; the caller wipes it once the key is derived
extern char repeatText[64];    // the second field's text; wiped after every run
extern bool askTwice;          // two fields (a new password) instead of one (unlocking)
extern bool passwordAccepted;  // the outcome of the last run

constexpr ULONG passwordFieldId = 111;
constexpr ULONG repeatFieldId = 112;

// True when a password was accepted into passwordText, false when cancelled or not shown. Without a
// title the window is named after its mode ("Master password", "New master password"). A note,
// when given, is a line above the fields that says why the password is asked. With mayBeEmpty
// (two fields only), both fields left empty are accepted as the empty password.
bool runPasswordWindow(HWND owner, bool twice, PCSZ title = nullptr, PCSZ note = nullptr,
                       bool mayBeEmpty = false);

// OK or Enter: an empty password (unless the run allows it) or two different entries get a
// message and the focus on the field at fault; otherwise the window ends accepted.
void validatePasswordInput(HWND client);

constexpr char passwordWindowClass[] = "TOTP.Password";
MRESULT passwordWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
