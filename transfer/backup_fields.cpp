// Reading an account's fields from a backup's JSON.
#include "transfer/backup_fields.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "otp/wipe.h"

// Looks up one member of a JSON object and gives its text or number, with a distinct result for a
// wrong type. Returned text may point into the object, the caller's buffer or the fallback, so it
// is valid only as long as they are. The buffer functions work as a pair: freeWiped wipes the
// length that allocateWiped stored.
const char *backupText(const BackupJson &object, const char *key) {
  const BackupJson *member = jsonMember(object, key);
  if (member == nullptr || member->is_null()) return "";
  if (!member->is_string()) return nullptr;
  const WipedString &text = member->get_ref<const WipedString &>();
  return memchr(text.data(), '\0', text.size()) == nullptr ? text.c_str() : nullptr;
}

const char *backupTextOr(const BackupJson &object, const char *key, const char *fallback) {
  const char *text = backupText(object, key);
  if (text == nullptr) return wrongTypeText;
  return text[0] != '\0' ? text : fallback;
}

long backupNumber(const BackupJson &object, const char *key) {
  const BackupJson *member = jsonMember(object, key);
  if (member == nullptr || member->is_null()) return 0;
  int64_t value = 0;
  // An unsigned value too large for int64_t comes out of jsonInteger negative, so value <= 0
  // refuses it too: 2^63 becomes -2^63.
  if (!jsonInteger(object, key, &value) || value <= 0 || value > LONG_MAX) return -1;
  return long(value);
}

const char *backupCounter(const BackupJson &object, const char *key, char text[counterTextSize]) {
  const BackupJson *member = jsonMember(object, key);
  text[0] = '\0';
  if (member == nullptr || member->is_null()) return text;
  // The parser stores whole numbers without a minus sign as unsigned, so -1 and 1.5 end as
  // wrongTypeText.
  if (member->is_number_unsigned())
    snprintf(text, counterTextSize, "%llu",
             static_cast<unsigned long long>(member->get<uint64_t>()));
  else if (member->is_string())
    return backupText(object, key) != nullptr ? backupText(object, key) : wrongTypeText;
  else
    return wrongTypeText;
  return text;
}

bool allocateWiped(WipedBuffer *buffer, size_t length) {
  buffer->length = length;
  // malloc(0) may return null, which would read as out of memory.
  buffer->bytes = static_cast<uint8_t *>(malloc(length > 0 ? length : 1));
  if (buffer->bytes == nullptr) buffer->length = 0;
  return buffer->bytes != nullptr;
}

void freeWiped(WipedBuffer *buffer) {
  if (buffer->bytes != nullptr) {
    wipeBytes(buffer->bytes, buffer->length);
    free(buffer->bytes);
  }
  *buffer = WipedBuffer{};
}
