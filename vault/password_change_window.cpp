#include "vault/password_change.h"

// FIXME: the password change lands with the password window.
void changeMasterPassword(HWND) {}
