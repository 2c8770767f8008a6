// The code window: one entry's current code, its countdown, and OK to copy the code.
#include "ui/code_window.h"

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
  runModalWindow(window, codeWindowClass, "TOTP", clockSynchronised() ? 280 : 360, 160);
}

void closeCodeWindow(HWND window, bool copy) {
  // A failed copy still closes the window: there is nothing the user could do about it.
  if (copy && codeText[0] != '\0') copyToClipboard(WinQueryAnchorBlock(window), codeText);
  modalDone = true;
}

static MRESULT createCodeWindow(HWND window) {
  createButtons(window, true);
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
// which changes once a step, the seconds (and the clock's warning) as its description, which
// changes each second.
static void announceCodeView(HWND window, const CodeView &view) {
  char name[sizeof currentEntry.name + sizeof view.codeRow + 16];
  snprintf(name, sizeof name, "%s, code %s", currentEntry.name, view.codeRow);
  char description[sizeof view.remainingRow + sizeof clockWarning + 4];
  snprintf(description, sizeof description, "%s%s%s", view.remainingRow,
           clockWarningShown ? ". " : "", clockWarningShown ? clockWarning : "");
  pmSetAccessibleText(window, name, description);
}

static MRESULT paintCodeWindow(HWND window) {
  RECTL client;
  LONG lineHeight = 0;
  HPS ps = beginDialogPaint(window, &client, &lineHeight);
  const LONG lineStep = lineHeight + 8;

  const uint32_t now = currentUnixTime();
  lastShownTime = now;
  CodeView view;
  computeCodeView(currentEntry, now, &view);
  memcpy(codeText, view.codeText, sizeof codeText);

  // Rows from 10 pixels below the top, each one line step high.
  RECTL row{8, client.yTop - 10 - lineStep, client.xRight - 8, client.yTop - 10};
  drawCutName(window, ps, currentEntry.name, row, codeNameShown, sizeof codeNameShown);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, view.codeRow, &row, view.colour, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, view.remainingRow, &row, view.colour, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
  // Asked at each paint: the clock may be set right while the window is up.
  clockWarningShown = !clockSynchronised();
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

MRESULT codeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createCodeWindow(window);
    case WM_DESTROY: return destroyCodeWindow(window);
    case WM_SIZE: return placeButtons(window, SHORT1FROMMP(mp2));
    case WM_SETFOCUS: return passFocusOn(window, mp2, DID_OK);
    case WM_COMMAND: return codeCommand(window, SHORT1FROMMP(mp1));
    case WM_PAINT: return paintCodeWindow(window);
    case WM_TIMER: return codeTimer(window);
    case WM_CHAR: return modalKey(window, mp1, mp2, codeKeys);
  }
  return modalDefaultProc(window, message, mp1, mp2);
}
