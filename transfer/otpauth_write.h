#pragma once
// The otpauth:// link of an entry, for a QR code, the clipboard or an export.
#include <cstddef>

#include "store/entry.h"

constexpr size_t otpauthUriSize = 512;  // room for the URI of any entry, NUL included

// The URI of an entry: "otpauth://totp/" (an HOTP account's "otpauth://hotp/") +
// percent-encoded name + "?secret=" + base32 without padding, then "&issuer=" when the name
// reads issuer:account, and algorithm, digits, period when they differ from the defaults, an
// HOTP account's "&counter=N" in place of the period, a Steam account's "&digits=5&encoder=steam"
// alone. False only when size is too small.
bool writeOtpauthUri(const Entry &entry, char *uri, size_t size);

// Whether the length bytes of name split into issuer and account at its first ":", as the link
// and the Aegis vault write them: only when both parts read back as they are (the readers trim
// each part, so a blank beside the ":" would be lost). The issuer is then the first
// *issuerLength bytes and the account what follows the ":"; otherwise the whole name is the
// account and the issuer empty.
bool splitIssuer(const char *name, size_t length, size_t *issuerLength);
