#pragma once
// Setting or changing the master password: a new salt, the key of the new password, every
// secret sealed anew under a new header. Shared by the window program and kavrin-cli.
#include <cstddef>

#include "store/rewrite.h"

// The new salt, count and key go into keyState before the rewrite, which reads them from
// there. On any failure the key state in force before is put back, so the program goes on with
// the password that the file still has; noRandomSource means nothing was derived or written.
RewriteResult sealUnderNewPassword(const char *password, size_t length);
