#include "vault/unlock.h"

// FIXME: the master password lands with the password window.
void deriveMasterKey(const char *) {}
int unlockAtStart(HWND) { return 1; }
