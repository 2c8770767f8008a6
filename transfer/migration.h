#pragma once
// Migration links: otpauth-migration://offline?data=<base64 of a protobuf message of accounts>.
#include <cstddef>
#include <cstdint>

#include "transfer/import_list.h"

// A migration message is cut off at 64 KiB: far more than 200 accounts need.
constexpr size_t migrationMessageMax = 65536;

// One otpauth-migration:// URI: each account of its message becomes an item of list, taken or
// refused on its own. When the link or its message is broken the list gets one refused item
// instead, and none of the accounts.
void readMigrationUri(const char *text, size_t length, ImportList *list);

// The protobuf message of a migration link, its base64 already decoded. Appends one item per
// account, as readMigrationUri; false, with the list as it was, when the message is broken.
bool readMigrationMessage(const uint8_t *message, size_t length, ImportList *list);
