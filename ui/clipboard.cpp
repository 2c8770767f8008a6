// Putting a secret on the clipboard through a giveable shared block, for a while.
#include <cstring>

#include "ui/clipboard.h"

ULONG clipboardClearSeconds = 30;

BOOL copyToClipboard(HAB anchor, const char *text) {
  const ULONG size = static_cast<ULONG>(strlen(text) + 1);
  PVOID block = nullptr;
  if (DosAllocSharedMem(&block, nullptr, size, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE) !=
      NO_ERROR)
    return FALSE;
  memcpy(block, text, size);
  if (!WinOpenClipbrd(anchor)) {
    DosFreeMem(block);
    return FALSE;
  }
  WinEmptyClipbrd(anchor);
  // Once handed over, the block belongs to the clipboard.
  const BOOL handedOver =
      WinSetClipbrdData(anchor, static_cast<ULONG>(reinterpret_cast<uintptr_t>(block)), CF_TEXT,
                        CFI_POINTER | CFI_SECRET);
  if (!handedOver) DosFreeMem(block);
  WinCloseClipbrd(anchor);
  if (handedOver) pmClearClipboardSecretAfter(anchor, clipboardClearSeconds);
  return handedOver;
}
