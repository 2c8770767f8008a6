// The code window: one entry's current code, its countdown, and OK to copy the code.
#include "ui/code_window.h"

#include "ui/clipboard.h"

#include <cstdio>
#include <cstring>

#include "ui/clipboard.h"
#include "ui/clock.h"
#include "ui/dialog.h"
#include "ui/modal.h"

Entry currentEntry;
uint32_t lastShownTime;  // the second of the last paint
char codeText[16];       // the code of the last paint: what OK copies
char codeNameShown[64];  // the name as the last paint drew it, cut to the window's width
bool clockWarningShown;  // the last paint warned that the clock is not synchronised

constexpr char clockWarning[] = "Clock not synchronised: codes may be refused";

constexpr ULONG codeTimerId = 1;
constexpr ULONG codeTimerPeriod = 250;  // bounds how late a new second shows

void openCodeWindow(HWND window, const Entry &entry) {
  currentEntry = entry;
  lastShownTime = 0;
  codeText[0] = '\0';
  codeNameShown[0] = '\0';
  clockWarningShown = false;
  // Wider while the clock is unsynchronised, so that its warning fits on its line.
  runModalWindow(window, "TOTP.Code", "TOTP", clockSynchronised() ? 280 : 360, 160);
}

void closeCodeWindow(HWND window, bool copy) {
  // A failed copy still closes the window: there is nothing the user could do about it.
  if (copy && codeText[0] != '\0') copyToClipboard(WinQueryAnchorBlock(window), codeText);
  modalDone = true;
}

static MRESULT createCodeWindow(HWND window) {
  WinCreateWindow(window, WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, 0, 0, 0, 0,
                  window, HWND_TOP, DID_OK, nullptr, nullptr);
  WinCreateWindow(window, WC_BUTTON, "Cancel", WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, window,
                  HWND_TOP, DID_CANCEL, nullptr, nullptr);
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

static MRESULT focusOk(HWND window, MPARAM mp2) {
  if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, WinWindowFromID(window, DID_OK));
  return 0;
}

static MRESULT codeCommand(HWND window, USHORT id) {
  if (id == DID_OK) closeCodeWindow(window, true);
  if (id == DID_CANCEL) closeCodeWindow(window, false);
  return 0;
}

static MRESULT paintCodeWindow(HWND window) {
  RECTL client;
  LONG lineHeight = 0;
  HPS ps = beginGreyPaint(window, &client, &lineHeight);
  const LONG lineStep = lineHeight + 8;

  const uint32_t now = currentUnixTime();
  lastShownTime = now;
  CodeView view;
  computeCodeView(currentEntry, now, &view);
  memcpy(codeText, view.codeText, sizeof codeText);

  // Rows from 10 pixels below the top, each one line step high. A name wider than its row
  // loses its end rather than both sides; the tool tip then shows all of it.
  RECTL row{8, client.yTop - 10 - lineStep, client.xRight - 8, client.yTop - 10};
  if (pmElideText(window, currentEntry.name, row.xRight - row.xLeft, codeNameShown,
                  sizeof codeNameShown) < 0)
    snprintf(codeNameShown, sizeof codeNameShown, "%s", currentEntry.name);
  const bool elided = strcmp(codeNameShown, currentEntry.name) != 0;
  pmSetToolTip(window, elided ? currentEntry.name : "");
  WinDrawText(ps, -1, codeNameShown, &row, CLR_BLACK, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, view.codeRow, &row, view.colour, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, view.remainingRow, &row, view.colour, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
  // Asked at each paint: the clock may be set right while the window is up.
  clockWarningShown = !clockSynchronised();
  if (clockWarningShown) {
    row.yTop -= lineStep;
    row.yBottom -= lineStep;
    // Cut at its end, should the clock go wrong while the narrow window is up.
    char warning[sizeof clockWarning + 4];
    if (pmElideText(window, clockWarning, row.xRight - row.xLeft, warning, sizeof warning) < 0)
      snprintf(warning, sizeof warning, "%s", clockWarning);
    WinDrawText(ps, -1, warning, &row, CLR_BLACK, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
  }
  WinEndPaint(ps);
  return 0;
}

// A different second, not only a later one, so that a clock set back repaints too.
static MRESULT codeTimer(HWND window) {
  if (currentUnixTime() != lastShownTime) WinInvalidateRect(window, nullptr, FALSE);
  return 0;
}

static void copyAndClose(HWND window, USHORT) { closeCodeWindow(window, true); }
static void closeWithoutCopy(HWND window, USHORT) { closeCodeWindow(window, false); }

static const WindowKey codeKeys[] = {
    {VK_NEWLINE, copyAndClose},
    {VK_ENTER, copyAndClose},  // the keypad Enter
    {VK_ESC, closeWithoutCopy},
};

static MRESULT codeKey(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (runKeyTable(window, mp1, mp2, codeKeys)) return MRFROMLONG(TRUE);
  return WinDefWindowProc(window, message, mp1, mp2);
}

MRESULT codeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createCodeWindow(window);
    case WM_DESTROY: return destroyCodeWindow(window);
    case WM_SIZE: return placeButtons(window, SHORT1FROMMP(mp2));
    case WM_SETFOCUS: return focusOk(window, mp2);
    case WM_COMMAND: return codeCommand(window, SHORT1FROMMP(mp1));
    case WM_CLOSE: closeCodeWindow(window, false); return 0;  // never the default: it would quit
    case WM_PAINT: return paintCodeWindow(window);
    case WM_TIMER: return codeTimer(window);
    case WM_CHAR: return codeKey(window, message, mp1, mp2);
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}
