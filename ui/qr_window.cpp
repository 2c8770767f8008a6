// The QR code window: black modules on white with the quiet zone that readers need around
// them, the name and a warning below, one OK button.
#include "ui/qr_window.h"

#include <algorithm>

#include "ui/dialog.h"
#include "ui/modal.h"

QrPicture qrPicture;
char qrNameShown[64];

namespace {
constexpr LONG quietModules = 4;    // the white border a reader needs on each side
constexpr LONG largestModule = 8;   // pixels; more only makes the window bigger
constexpr LONG smallestModule = 3;  // below this a phone's camera struggles
constexpr LONG windowWidth = 400, windowHeight = 460;
constexpr LONG textRows = 2;  // the name and the warning

void closeQr(HWND, USHORT) { modalDone = true; }

// Esc closes it too, as it closes every modal window.
const WindowKey qrKeys[] = {
    {VK_NEWLINE, closeQr},
    {VK_ENTER, closeQr},
};

MRESULT createQr(HWND window) {
  createButtons(window, false);
  return 0;
}

MRESULT placeQrButton(HWND window, LONG width) {
  placeOk(window, width);
  return 0;
}

// Dark modules in runs along each row: one rectangle a run rather than one a module.
void drawModules(HPS ps, LONG left, LONG top, LONG module) {
  const int32_t size = qrPicture.size;
  for (int32_t row = 0; row < size; row++) {
    const uint8_t *modules = qrPicture.dark + size_t(row) * size_t(size);
    for (int32_t column = 0; column < size;) {
      if (modules[column] == 0) {
        column++;
        continue;
      }
      int32_t end = column;
      while (end < size && modules[end] != 0) end++;
      RECTL run{left + column * module, top - (row + 1) * module, left + end * module,
                top - row * module};
      WinFillRect(ps, &run, CLR_BLACK);
      column = end;
    }
  }
}

MRESULT paintQr(HWND window) {
  RECTL client;
  LONG lineHeight = 0;
  HPS ps = beginDialogPaint(window, &client, &lineHeight);
  const LONG lineStep = lineHeight + 6;

  // The code as large as the space above the text and the button allows, in whole pixels a
  // module so that every module has the same size.
  const LONG width = client.xRight - client.xLeft;
  const LONG textTop = buttonBottom + buttonHeight + 8 + textRows * lineStep;
  const LONG side = std::min(width - 16, client.yTop - textTop - 8);
  const LONG total = qrPicture.size + 2 * quietModules;
  const LONG module = std::clamp(side / std::max<LONG>(total, 1), smallestModule, largestModule);
  const LONG square = total * module;
  const LONG left = (width - square) / 2;
  const LONG top = client.yTop - 8;
  RECTL quiet{left, top - square, left + square, top};
  WinFillRect(ps, &quiet, CLR_WHITE);
  if (qrPicture.dark != nullptr)
    drawModules(ps, left + quietModules * module, top - quietModules * module, module);

  RECTL row{8, textTop - lineStep, width - 8, textTop};
  drawCutName(window, ps, qrPicture.name, row, qrNameShown, sizeof qrNameShown);
  row.yTop -= lineStep;
  row.yBottom -= lineStep;
  WinDrawText(ps, -1, qrSecretNote, &row, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
              DT_CENTER | DT_VCENTER);
  WinEndPaint(ps);
  pmSetAccessibleText(window, qrPicture.name, qrSecretNote);  // painted: a screen reader sees none
  return 0;
}
}  // namespace

void openQrWindow(HWND window, const QrPicture &picture) {
  qrPicture = picture;
  qrNameShown[0] = '\0';
  runModalWindow(window, qrWindowClass, "QR code", windowWidth, windowHeight);
  qrPicture = QrPicture{};
}

MRESULT qrWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE: return createQr(window);
    case WM_SIZE: return placeQrButton(window, SHORT1FROMMP(mp2));
    case WM_SETFOCUS: return passFocusOn(window, mp2, DID_OK);
    case WM_COMMAND: closeQr(window, 0); return 0;  // OK, the only button
    case WM_PAINT: return paintQr(window);
    case WM_CHAR: return modalKey(window, mp1, mp2, qrKeys);
  }
  return modalDefaultProc(window, message, mp1, mp2);
}
