// Bounded JSON parsing for the backups.
#include "transfer/backup_json.h"

// Parses text into a JSON tree under limits, then gives typed access to members. The lookups
// return pointers into the tree, so they hold only while it is unchanged.
bool parseBackupJson(const char *text, size_t length, BackupJson *json) {
  bool withinBounds = true;
  // The parser keeps its own stack, so depth costs no recursion; the callback only refuses.
  auto check = [&withinBounds](int depth, BackupJson::parse_event_t event, BackupJson &value) {
    if (depth >= maxJsonDepth) withinBounds = false;  // depth counts from 0
    if ((event == BackupJson::parse_event_t::key || event == BackupJson::parse_event_t::value) &&
        value.is_string() && value.template get_ref<const WipedString &>().size() > maxJsonString)
      withinBounds = false;
    // Returning false only drops the current element and the parser goes on, so withinBounds stays
    // false to refuse the whole text rather than accept it with a piece left out.
    return withinBounds;
  };
  *json = BackupJson::parse(text, text + length, check, false);
  if (!withinBounds || json->is_discarded()) {
    *json = BackupJson();
    return false;
  }
  return true;
}

const BackupJson *jsonMember(const BackupJson &object, const char *key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const WipedString *jsonString(const BackupJson &object, const char *key) {
  const BackupJson *member = jsonMember(object, key);
  return member != nullptr && member->is_string() ? &member->get_ref<const WipedString &>()
                                                  : nullptr;
}

bool jsonInteger(const BackupJson &object, const char *key, int64_t *value) {
  const BackupJson *member = jsonMember(object, key);
  if (member == nullptr) return false;
  // True for unsigned numbers as well; one above the int64_t range turns negative in the
  // conversion. A number such as 6.0 is a float and is refused.
  if (member->is_number_integer()) {
    *value = member->get<int64_t>();
    return true;
  }
  return false;
}
