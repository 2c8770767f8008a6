#pragma once
// The otpauth:// link of an entry, for a QR code, the clipboard or an export.
#include <cstddef>

#include "store/entry.h"

constexpr size_t otpauthUriSize = 512;  // room for the URI of any entry, NUL included

// The URI of an entry: "otpauth://totp/" + percent-encoded name + "?secret=" + base32 without
// padding, then "&issuer=" when the name reads issuer:account, and algorithm, digits, period
// when they differ from the defaults. False only when size is too small.
bool writeOtpauthUri(const Entry &entry, char *uri, size_t size);
