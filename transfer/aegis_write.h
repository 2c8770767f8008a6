#pragma once
// The table's accounts as an Aegis vault that Aegis and this program read back.
#include <cstddef>

#include "store/entry.h"

// The vault's JSON text (content version 3, one "totp" entry per account with a fresh UUID v4,
// name and issuer split from the account's name as the link writer splits it, the secret as
// base32 without padding, algo, digits, period), into *text (malloc'd, *length bytes, no NUL
// counted). Plain when passwordLength is 0; else sealed: a fresh random 32-byte master key in
// one password slot (scrypt N 32768, r 8, p 1, a random 32-byte salt), fresh 12-byte nonces.
// names[i], when names is not nullptr, is the whole name of table.entries[i] (the table keeps
// 47 characters). False when randomness or libcrypto failed; nothing is then allocated.
bool writeAegisVault(const EntryTable &table, const char *const *names, const char *password,
                     size_t passwordLength, char **text, size_t *length);

// Wipes and frees what writeAegisVault gave.
void freeVaultText(char *text, size_t length);
