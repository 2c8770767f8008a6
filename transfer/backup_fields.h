#pragma once
// The fields of one account as the JSON backups give them, read so that a field of the wrong
// type refuses that account (through addBackupAccount) instead of taking a default in silence.
#include <cstddef>
#include <cstdint>

#include "transfer/backup_json.h"

// A text field: "" when missing or null, nullptr when of another type or holding a NUL (the
// text would end early there and a secret would be read shorter than the backup holds it).
const char *backupText(const BackupJson &object, const char *key);

// A text field that holds something: the fallback when it is missing, null or empty.
const char *backupTextOr(const BackupJson &object, const char *key, const char *fallback);

// A number of digits or seconds: 0 (the default) when missing or null, -1 (refused as out of
// range) when of another type, not above 0 or beyond a long.
long backupNumber(const BackupJson &object, const char *key);

// An HOTP counter as the backups write it, a number or its decimal text, as decimal text into
// text: "" when missing or null, wrongTypeText when of another type or below 0 (the link
// reader refuses it).
constexpr size_t counterTextSize = 24;
const char *backupCounter(const BackupJson &object, const char *key, char text[counterTextSize]);

// The value given for a text field of the wrong type: no account is made of it.
constexpr const char wrongTypeText[] = "?";

// Bytes of a sealed body or its opened text, wiped before they are freed.
struct WipedBuffer {
  uint8_t *bytes;
  size_t length;
};
bool allocateWiped(WipedBuffer *buffer, size_t length);  // false when out of memory
void freeWiped(WipedBuffer *buffer);
