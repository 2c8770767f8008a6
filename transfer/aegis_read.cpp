// An Aegis vault (its docs/vault.md), plain or sealed under a password slot: scrypt of the
// password opens the slot's copy of the master key, which opens the contents.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "otp/wipe.h"
#include "transfer/backup_account.h"
#include "transfer/backup_crypto.h"
#include "transfer/backup_fields.h"
#include "transfer/backup_formats.h"
#include "transfer/base64.h"
#include "transfer/hex.h"

namespace {
constexpr int64_t passwordSlot = 1;  // the other slot types (raw, biometric) need the phone
constexpr size_t maxNonceSize = 64;
constexpr size_t maxSaltSize = 1024;

// A hex field of object, exactly size bytes (size 0: 1 to capacity bytes) into out.
bool hexField(const BackupJson &object, const char *key, uint8_t *out, size_t capacity,
              size_t size, size_t *written) {
  const WipedString *text = jsonString(object, key);
  if (text == nullptr || !hexDecode(text->data(), text->size(), out, capacity, written))
    return false;
  return size == 0 ? *written > 0 : *written == size;
}

// A nonce and tag, as key_params and header.params hold them.
struct GcmParams {
  uint8_t nonce[maxNonceSize];
  size_t nonceLength;
  uint8_t tag[gcmTagSize];
};

bool gcmParams(const BackupJson *object, GcmParams *params) {
  size_t tagLength = 0;
  return object != nullptr && object->is_object() &&
         hexField(*object, "nonce", params->nonce, sizeof params->nonce, 0,
                  &params->nonceLength) &&
         hexField(*object, "tag", params->tag, sizeof params->tag, gcmTagSize, &tagLength);
}

// One password slot tried: ok with the master key, or why not.
BackupResult openSlot(const BackupJson &slot, const char *password, size_t passwordLength,
                      uint8_t masterKey[backupKeySize]) {
  int64_t n = 0, r = 0, p = 0;
  uint8_t salt[maxSaltSize];
  uint8_t sealedKey[backupKeySize];
  size_t saltLength = 0, keyLength = 0;
  GcmParams params{};
  if (!jsonInteger(slot, "n", &n) || !jsonInteger(slot, "r", &r) || !jsonInteger(slot, "p", &p) ||
      !hexField(slot, "salt", salt, sizeof salt, 0, &saltLength) ||
      !hexField(slot, "key", sealedKey, sizeof sealedKey, backupKeySize, &keyLength) ||
      !gcmParams(jsonMember(slot, "key_params"), &params))
    return BackupResult::damaged;
  if (n <= 0 || r <= 0 || p <= 0 || !scryptAllowed(uint64_t(n), uint64_t(r), uint64_t(p)))
    return BackupResult::tooCostly;
  uint8_t slotKey[backupKeySize];
  BackupResult result = BackupResult::wrongPassword;
  if (!scryptKey(password, passwordLength, salt, saltLength, uint64_t(n), uint64_t(r),
                 uint64_t(p), slotKey))
    result = backupCryptoAvailable() ? BackupResult::tooCostly : BackupResult::noCryptoLibrary;
  else if (aesGcmOpen(slotKey, params.nonce, params.nonceLength, sealedKey, sizeof sealedKey,
                      params.tag, masterKey))
    result = BackupResult::ok;
  wipeBytes(slotKey, sizeof slotKey);
  return result;
}

// The master key from the first password slot the password opens. A slot beyond the limits
// is never tried; it is the answer only when no other slot opens. Aegis writes one password
// slot; a vault with more than a few would make the work of one derivation many times over,
// so only the first maxPasswordSlots are tried.
constexpr int maxPasswordSlots = 3;

BackupResult openMasterKey(const BackupJson &slots, const char *password, size_t passwordLength,
                           uint8_t masterKey[backupKeySize]) {
  if (!slots.is_array()) return BackupResult::damaged;
  bool anyPasswordSlot = false, tooCostly = false;
  int tried = 0;
  for (const BackupJson &slot : slots) {
    int64_t type = 0;
    if (!jsonInteger(slot, "type", &type)) return BackupResult::damaged;
    if (type != passwordSlot) continue;
    if (tried++ == maxPasswordSlots) break;
    anyPasswordSlot = true;
    const BackupResult result = openSlot(slot, password, passwordLength, masterKey);
    if (result == BackupResult::tooCostly) {
      tooCostly = true;
      continue;
    }
    if (result != BackupResult::wrongPassword) return result;
  }
  if (!anyPasswordSlot) return BackupResult::damaged;
  return tooCostly ? BackupResult::tooCostly : BackupResult::wrongPassword;
}

// The sealed contents opened and parsed into *content.
BackupResult openContent(const BackupJson &root, const char *password, size_t passwordLength,
                         BackupJson *content) {
  const BackupJson *header = jsonMember(root, "header");
  const BackupJson *slots = jsonMember(*header, "slots");
  GcmParams params{};
  if (slots == nullptr || !gcmParams(jsonMember(*header, "params"), &params))
    return BackupResult::damaged;
  uint8_t masterKey[backupKeySize];
  BackupResult result = openMasterKey(*slots, password, passwordLength, masterKey);
  if (result != BackupResult::ok) {
    wipeBytes(masterKey, sizeof masterKey);
    return result;
  }
  const WipedString &db = jsonMember(root, "db")->get_ref<const WipedString &>();
  const size_t capacity = db.size() / 4 * 3 + 3;
  uint8_t *sealed = static_cast<uint8_t *>(malloc(capacity));
  uint8_t *plain = static_cast<uint8_t *>(malloc(capacity + 1));
  result = BackupResult::damaged;
  if (sealed != nullptr && plain != nullptr) {
    const long length = base64Decode(db.data(), db.size(), sealed, capacity);
    if (length > 0 && aesGcmOpen(masterKey, params.nonce, params.nonceLength, sealed,
                                 size_t(length), params.tag, plain)) {
      if (parseBackupJson(reinterpret_cast<const char *>(plain), size_t(length), content))
        result = BackupResult::ok;
      wipeBytes(plain, size_t(length));
      wipeStackBelow();  // the parser's lexer held each token on its way
    }
    if (length > 0) wipeBytes(sealed, size_t(length));
  }
  free(sealed);
  free(plain);
  wipeBytes(masterKey, sizeof masterKey);
  return result;
}

// A string member that may be missing or null (then empty); false for any other type.
bool optionalText(const BackupJson &object, const char *key, const char **text) {
  const BackupJson *member = jsonMember(object, key);
  *text = "";
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_string()) return false;
  *text = member->get_ref<const WipedString &>().c_str();
  return true;
}

// A number member: 0 means the link's default, so a written 0 becomes a value always refused.
bool optionalNumber(const BackupJson &object, const char *key, long *value) {
  const BackupJson *member = jsonMember(object, key);
  *value = 0;
  if (member == nullptr || member->is_null()) return true;
  int64_t number = 0;
  if (!jsonInteger(object, key, &number)) return false;
  *value = number == 0 || number < -1000000 || number > 1000000 ? -1 : long(number);
  return true;
}

bool readEntry(const BackupJson &entry, ImportList *list) {
  const WipedString *type = jsonString(entry, "type");
  const BackupJson *info = jsonMember(entry, "info");
  if (type == nullptr || info == nullptr || !info->is_object()) return false;
  BackupAccountFields fields{};
  fields.type = type->c_str();
  if (!optionalText(entry, "name", &fields.account) ||
      !optionalText(entry, "issuer", &fields.issuer) ||
      !optionalText(*info, "secret", &fields.secret) ||
      !optionalText(*info, "algo", &fields.algorithm) ||
      !optionalNumber(*info, "digits", &fields.digits) ||
      !optionalNumber(*info, "period", &fields.period))
    return false;
  // The other types' digits and periods mean other things (a Steam code's 5 letters): only
  // the type refuses them, and addBackupAccount passes over what a Steam or HOTP account does
  // not use.
  const bool known = strcasecmp(fields.type, "totp") == 0 || strcasecmp(fields.type, "hotp") == 0 ||
                     strcasecmp(fields.type, "steam") == 0;
  if (!known) {
    fields.algorithm = nullptr;
    fields.digits = 0;
    fields.period = 0;
  }
  char counter[counterTextSize];
  fields.counter = backupCounter(*info, "counter", counter);
  addBackupAccount(fields, list);
  return true;
}

BackupResult readContent(const BackupJson &content, ImportList *list) {
  int64_t version = 0;
  const BackupJson *entries = jsonMember(content, "entries");
  if (!content.is_object() || !jsonInteger(content, "version", &version))
    return BackupResult::damaged;
  if (version < 1 || version > 3) return BackupResult::unsupportedVersion;
  if (entries == nullptr || !entries->is_array()) return BackupResult::damaged;
  // Groups (version 3) only sort entries on the phone: nothing here keeps them.
  for (const BackupJson &entry : *entries)
    if (!entry.is_object() || !readEntry(entry, list)) return BackupResult::damaged;
  return BackupResult::ok;
}
}  // namespace

bool isAegisVault(const BackupJson &root, bool *sealed) {
  *sealed = false;
  int64_t version = 0;
  const BackupJson *header = jsonMember(root, "header");
  const BackupJson *db = jsonMember(root, "db");
  if (!jsonInteger(root, "version", &version) || header == nullptr || !header->is_object() ||
      jsonMember(*header, "slots") == nullptr || jsonMember(*header, "params") == nullptr ||
      db == nullptr || !(db->is_object() || db->is_string()))
    return false;
  *sealed = db->is_string();
  return true;
}

BackupResult readAegisVault(const BackupJson &root, const char *password, size_t passwordLength,
                            ImportList *list) {
  bool sealed = false;
  if (!isAegisVault(root, &sealed)) return BackupResult::notABackup;
  int64_t version = 0;
  jsonInteger(root, "version", &version);
  if (version != 1) return BackupResult::unsupportedVersion;
  if (!sealed) {
    const BackupJson *header = jsonMember(root, "header");
    if (!jsonMember(*header, "slots")->is_null() || !jsonMember(*header, "params")->is_null())
      return BackupResult::damaged;
    return readContent(*jsonMember(root, "db"), list);
  }
  BackupJson content;
  const BackupResult result = openContent(root, password, passwordLength, &content);
  return result == BackupResult::ok ? readContent(content, list) : result;
}
