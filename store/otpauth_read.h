#pragma once
// The readers behind readImportText, open to the tests and the fuzz targets.
#include <cstddef>
#include <cstdint>

#include "store/otpauth.h"

// A migration message is cut off at 64 KiB: far more than 200 accounts need.
constexpr size_t migrationMessageMax = 65536;

// One otpauth:// URI (the whole of text, no line end); the account is filled whole only when
// the result is none. A refused account keeps its name where the link was whole enough to give
// one, so that the user can tell which it was; its secret is gone.
UriRefusal readOtpauthUri(const char *text, size_t length, ImportedAccount *account);

// Wipes the secret and options of a refused account, keeping its name.
void forgetSecret(ImportedAccount *account);

// One otpauth-migration:// URI: each account of its message becomes an item of list, taken or
// refused on its own. When the link or its message is broken the list gets one refused item
// instead, and none of the accounts.
void readMigrationUri(const char *text, size_t length, ImportList *list);

// The protobuf message of a migration link, its base64 already decoded. Appends one item per
// account, as readMigrationUri; false, with the list as it was, when the message is broken.
bool readMigrationMessage(const uint8_t *message, size_t length, ImportList *list);

// The next free item of list, zeroed, its action unset; nullptr when the list is full, which
// counts one more account beyond it.
ImportItem *addImportItem(ImportList *list);

// Standard base64, padding optional, a blank read as "+" (a "+" that a link turned into a
// space). The byte count, or -1 for a character outside the alphabet, a misplaced "=", a
// length no base64 text has, or more than capacity bytes.
long base64Decode(const char *text, size_t length, uint8_t *output, size_t capacity);
