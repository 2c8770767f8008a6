// The error message box, alone and with the focus sent back to the field at fault.
#include "ui/modal.h"

void showError(HWND owner, PCSZ text) {
  WinMessageBox(HWND_DESKTOP, owner, text, "KAVRIN", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

void showErrorAndFocus(HWND dialog, ULONG controlId, PCSZ text) {
  showError(dialog, text);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, controlId));
}
