// The About box.
#include "app/main_window.h"

// The name of the key derivation is one word to the reader: non-breaking hyphens (U+2011)
// keep the box's word wrap from splitting it.
static const char aboutText[] =
    "KAVRIN - time-based one-time passwords (RFC 6238)\n"
    "for Linux desktops (Qt 6 Widgets)\n"
    "\n"
    "Built with Qt 6 Widgets.\n"
    "HOTP (RFC 4226) over SHA-1, SHA-256 and SHA-512 (FIPS 180-4), base32 (RFC 4648).\n"
    "Sealed secrets: ChaCha20 (RFC 8439) under a key from PBKDF2\u2011HMAC\u2011SHA256 (RFC 8018).";

void showAbout(HWND window) {
  WinMessageBox(HWND_DESKTOP, WinQueryWindow(window, QW_PARENT), aboutText, "About KAVRIN", 0,
                MB_OK | MB_INFORMATION | MB_MOVEABLE);
}
