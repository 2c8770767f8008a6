// The code window: one entry's current code in a large font, its countdown, in the last part
// of the step the next code, and OK to copy the code (N the next one). An HOTP account's code
// stays as it is, with its counter under it.
#include "ui/code_window.h"

#include <cstdio>
#include <cstring>

#include "otp/code.h"
#include "ui/clipboard.h"
#include "ui/clock.h"
#include "ui/dialog.h"
#include "ui/modal.h"

Entry currentEntry;
uint64_t currentCounter;
uint32_t lastShownTime;  // the second of the last paint
char codeText[16];       // the code of the last paint: what OK copies
char nextCodeText[16];   // the next code of the last paint while shown, else empty: what N copies
char codeNameShown[64];  // the name as the last paint drew it, cut to the window's width
bool clockWarningShown;  // the last paint warned that the clock is not synchronised

constexpr char clockWarning[] = "Clock not synchronised: codes may be refused";

constexpr ULONG codeTimerId = 1;
constexpr ULONG codeTimerPeriod = 250;  // bounds how late a new second shows

// The client's size with every row in the window's font: the name, the code, the seconds and
// the clock's warning over the buttons. The larger code and the next code's row add to it.
constexpr LONG baseWidth = 280;
constexpr LONG warningWidth = 360;  // while the clock is unsynchronised, so that its warning fits
constexpr LONG baseHeight = 160;
constexpr LONG sideMargin = 8;  // each side of a row
constexpr LONG rowGap = 8;      // under each line of text
constexpr LONG topMargin = 10;  // above the first row

// The clock matters to codes of the clock only: an HOTP code is good whatever it says.
static bool warnOfClock() { return !currentEntry.counterBased && !clockSynchronised(); }

void openCodeWindow(HWND window, const Entry &entry, uint64_t counter) {
  currentEntry = entry;
  currentCounter = counter;
  lastShownTime = 0;
  codeText[0] = '\0';
  nextCodeText[0] = '\0';
  codeNameShown[0] = '\0';
  clockWarningShown = false;
  LONG width = warnOfClock() ? warningWidth : baseWidth;
  LONG height = baseHeight;
  // Measured in the main window's font, which the code window shares: a code of zeros in
  // two groups, as wide as any code in a font whose digits share one width; for Steam five of
  // its widest letter.
  char widest[24];
  const int firstGroup = (entry.digits + 1) / 2;
  snprintf(widest, sizeof widest, "%.*s %.*s", firstGroup, "000000000", entry.digits - firstGroup,
           "000000000");
  if (entry.algorithm == STEAM) snprintf(widest, sizeof widest, "WWWWW");
  LONG line = 0, codeLine = 0, codeWidth = 0;
  if (pmQueryTextSize(window, "0", 100, nullptr, &line) &&
      pmQueryTextSize(window, widest, codeFontPercent, &codeWidth, &codeLine)) {
    if (codeWidth + 2 * sideMargin > width) width = codeWidth + 2 * sideMargin;
    // The code's row grows by what the larger font needs; the next code's row adds a line.
    height += (codeLine - line) + (line + rowGap);
  }
  runModalWindow(window, codeWindowClass, "TOTP", width, height);
}

void closeCodeWindow(HWND window, bool copy) {
  // A failed copy still closes the window: there is nothing the user could do about it.
  if (copy && codeText[0] != '\0') copyToClipboard(WinQueryAnchorBlock(window), codeText);
  modalDone = true;
}

// N: the next code, when the last paint showed one; else the window stays as it is.
static void copyNextAndClose(HWND window) {
  if (nextCodeText[0] == '\0') return;
  copyToClipboard(WinQueryAnchorBlock(window), nextCodeText);
  modalDone = true;
}

static MRESULT createCodeWindow(HWND window) {
  createButtons(window, true);
  // An HOTP code changes with no second: it is painted once.
  if (!currentEntry.counterBased)
    WinStartTimer(WinQueryAnchorBlock(window), window, codeTimerId, codeTimerPeriod);
  return 0;
}

static MRESULT destroyCodeWindow(HWND window) {
  WinStopTimer(WinQueryAnchorBlock(window), window, codeTimerId);
  return 0;
}

static MRESULT placeButtons(HWND window, LONG width) {
  placeOkCancel(window, width);
  return 0;
}

static MRESULT codeCommand(HWND window, USHORT id) {
  if (id == DID_OK) closeCodeWindow(window, true);
  if (id == DID_CANCEL) closeCodeWindow(window, false);
  return 0;
}

// A screen reader sees nothing of what is painted: the name and the code as the window's name,
// which changes once a step, the seconds (the next code in the red part, and the clock's
// warning) as its description, which changes each second; an HOTP account's counter instead.
static void announceCodeView(HWND window, const CodeView &view) {
  char name[sizeof currentEntry.name + sizeof view.codeRow + 16];
  snprintf(name, sizeof name, "%s, code %s", currentEntry.name, view.codeRow);
  char description[sizeof view.remainingRow + sizeof view.nextRow + sizeof clockWarning + 8];
  snprintf(description, sizeof description, "%s%s%s%s%s", view.remainingRow,
           view.showsNext ? ", " : "", view.showsNext ? view.nextRow : "",
           clockWarningShown ? ". " : "", clockWarningShown ? clockWarning : "");
  pmSetAccessibleText(window, name, description);
}

static MRESULT paintCodeWindow(HWND window) {
  RECTL client;
  LONG lineHeight = 0;
  HPS ps = beginDialogPaint(window, &client, &lineHeight);
  const LONG lineStep = lineHeight + rowGap;

  const uint32_t now = currentUnixTime();
  lastShownTime = now;
  CodeView view;
  if (currentEntry.counterBased)
    computeCounterCodeView(currentEntry, currentCounter, &view);
  else
    computeCodeView(currentEntry, now, &view);
  memcpy(codeText, view.codeText, sizeof codeText);
  if (view.showsNext)
    memcpy(nextCodeText, view.nextText, sizeof nextCodeText);
  else
    nextCodeText[0] = '\0';

  // Rows from the top margin down, each one line step high, the code's in its larger font.
  RECTL row{sideMargin, client.yTop - topMargin - lineStep, client.xRight - sideMargin,
            client.yTop - topMargin};
  drawCutName(window, ps, currentEntry.name, row, codeNameShown, sizeof codeNameShown);
  pmSetPaintFontSize(ps, codeFontPercent);
  FONTMETRICS large{};
  GpiQueryFontMetrics(ps, sizeof large, &large);
  const LONG codeStep = large.lMaxBaselineExt + large.lExternalLeading + rowGap;
  row.yTop = row.yBottom;
  row.yBottom -= codeStep;
  WinDrawText(ps, -1, view.codeRow, &row, view.colour, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
  pmSetPaintFontSize(ps, 100);
  // The next code's row stays, empty, outside the red part, so that nothing moves.
  row.yTop = row.yBottom;
  row.yBottom -= lineStep;
  if (view.showsNext)
    WinDrawText(ps, -1, view.nextRow, &row, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
                DT_CENTER | DT_VCENTER);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, view.remainingRow, &row, view.colour, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
  // Asked at each paint: the clock may be set right while the window is up.
  clockWarningShown = warnOfClock();
  if (clockWarningShown) {
    row.yTop -= lineStep;
    row.yBottom -= lineStep;
    // Cut at its end, should the clock go wrong while the narrow window is up.
    char warning[sizeof clockWarning + 4];
    if (pmElideText(window, clockWarning, row.xRight - row.xLeft, warning, sizeof warning) < 0)
      snprintf(warning, sizeof warning, "%s", clockWarning);
    WinDrawText(ps, -1, warning, &row, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
                DT_CENTER | DT_VCENTER);
  }
  announceCodeView(window, view);
  WinEndPaint(ps);
  return 0;
}

// A different second, not only a later one, so that a clock set back repaints too.
static MRESULT codeTimer(HWND window) {
  if (currentUnixTime() != lastShownTime) WinInvalidateRect(window, nullptr, FALSE);
  return 0;
}

static void copyAndClose(HWND window, USHORT) { closeCodeWindow(window, true); }

// Enter and the keypad's Enter copy; Esc, like closing the window, closes it without copying.
static const WindowKey codeKeys[] = {{VK_NEWLINE, copyAndClose}, {VK_ENTER, copyAndClose}};

// N or n, without Ctrl or Alt, is the next code's key; the other keys go to the table.
static MRESULT codeKey(HWND window, MPARAM mp1, MPARAM mp2) {
  const USHORT flags = SHORT1FROMMP(mp1);
  const USHORT character = SHORT1FROMMP(mp2);
  const bool plain = (flags & KC_CHAR) && !(flags & (KC_VIRTUALKEY | KC_CTRL | KC_ALT | KC_KEYUP));
  if (!plain || (character != 'n' && character != 'N')) return modalKey(window, mp1, mp2, codeKeys);
  copyNextAndClose(window);
  return MRFROMLONG(TRUE);
}

MRESULT codeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createCodeWindow(window);
    case WM_DESTROY: return destroyCodeWindow(window);
    case WM_SIZE: return placeButtons(window, SHORT1FROMMP(mp2));
    case WM_SETFOCUS: return passFocusOn(window, mp2, DID_OK);
    case WM_COMMAND: return codeCommand(window, SHORT1FROMMP(mp1));
    case WM_PAINT: return paintCodeWindow(window);
    case WM_TIMER: return codeTimer(window);
    case WM_CHAR: return codeKey(window, mp1, mp2);
  }
  return modalDefaultProc(window, message, mp1, mp2);
}
