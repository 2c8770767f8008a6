// The wait pointer while a scope holds the thread.
#include "ui/wait_pointer.h"

WaitPointer::WaitPointer() : previous(WinQueryPointer(HWND_DESKTOP)) {
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
}

WaitPointer::~WaitPointer() { WinSetPointer(HWND_DESKTOP, previous); }
