#pragma once
// Reading one otpauth:// link into an account.
#include <cstddef>

#include "transfer/account.h"

// One otpauth:// URI (the whole of text, no line end); the account is filled whole only when
// the result is none. A refused account keeps its name where the link was whole enough to give
// one, so that the user can tell which it was; its secret is gone. typeDecides: the link
// stands for a backup's account, whose type alone says how its codes are made (the issuer
// "Steam" of a totp account is then only a name).
UriRefusal readOtpauthUri(const char *text, size_t length, ImportedAccount *account,
                          bool typeDecides = false);
