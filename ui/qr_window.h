#pragma once
// The "QR code" window: one entry's URI as a QR code to scan from a phone, its name under it.
#include <cstdint>

#include "pm/pm.h"

// What the window shows: size x size modules, row-major, 1 for dark; the name as loaded.
struct QrPicture {
  int32_t size;
  const uint8_t *dark;
  char name[48];
};
extern QrPicture qrPicture;

constexpr char qrSecretNote[] = "This code holds the secret: show it to no one else.";
extern char qrNameShown[64];  // the name as the last paint drew it, cut to the window's width

// Runs the window over the main window (window: its client) until OK, Enter or Esc.
void openQrWindow(HWND window, const QrPicture &picture);

constexpr char qrWindowClass[] = "TOTP.QR";
MRESULT qrWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
