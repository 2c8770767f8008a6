#pragma once
// The code window: the current code of one entry, its countdown, and copying it; what it shows
// at a time is made in code_view.cpp.
#include <cstdint>
#include "pm/pm.h"
#include "store/entry.h"

// What the window shows at a time, apart from any window.
struct CodeView {
  uint32_t remaining;     // seconds, interval down to 1; 0 for an HOTP account's code
  LONG colour;            // the palette's text colour, or its readable red in the last sixth
  char codeText[16];      // exactly digits decimal characters, or Steam's five characters
  char codeRow[32];       // the code in two groups, Steam's in one
  char remainingRow[32];  // "12 s remaining", or "counter 17" for an HOTP account
  bool showsNext;         // in the red part: the next step's code is shown under the code
  char nextText[16];      // the next step's code, digits only, whether shown or not
  char nextRow[40];       // "next 123 456" while shown, else empty
};
void computeCodeView(const Entry &entry, uint32_t now, CodeView *view);
// An HOTP account's code at the counter its line gave up for it.
void computeCounterCodeView(const Entry &entry, uint64_t counter, CodeView *view);

extern Entry currentEntry;
extern uint64_t currentCounter;  // an HOTP account's: the counter of the code shown
extern uint32_t lastShownTime;
extern char codeText[16];
extern char
    nextCodeText[16];  // the next code of the last paint while shown, else empty: what N copies
extern char codeNameShown[64];
extern bool clockWarningShown;

// Runs the window for the entry over the main window (window: its client) until it closes.
// For an HOTP account counter is the one its line has already given up (store/counter_raise.h):
// the window shows that counter's code and never raises one itself.
void openCodeWindow(HWND window, const Entry &entry, uint64_t counter = 0);
void closeCodeWindow(HWND window, bool copy);

// The code's font, in percent of the window's: at least twice, to read from across the desk.
constexpr LONG codeFontPercent = 250;

constexpr char codeWindowClass[] = "TOTP.Code";
MRESULT codeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
