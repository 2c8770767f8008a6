// A 2FAS backup (.2fas), plain or sealed. Sealed, "servicesEncrypted" holds
// base64(cipher text with its 16-byte GCM tag at the end) ":" base64(salt) ":" base64(nonce);
// the key is PBKDF2-HMAC-SHA256 of the password over the salt, 10,000 iterations, 32 bytes;
// the cipher AES-256-GCM. "reference" holds the app's fixed text sealed the same way.
#include <cstring>

#include "otp/wipe.h"
#include "transfer/backup_account.h"
#include "transfer/backup_crypto.h"
#include "transfer/backup_fields.h"
#include "transfer/backup_formats.h"
#include "transfer/base64.h"

namespace {
constexpr int64_t firstSchema = 1;
constexpr int64_t lastSchema = 4;
constexpr uint64_t twoFasIterations = 10'000;
constexpr size_t maxSaltSize = 1024;  // the app writes 256 bytes
constexpr size_t maxNonceSize = 64;   // the app writes 12

struct SealedField {
  WipedBuffer body;  // cipher text, then the tag
  size_t bodyLength;
  uint8_t salt[maxSaltSize];
  size_t saltLength;
  uint8_t nonce[maxNonceSize];
  size_t nonceLength;
};

long decodePart(const char *from, const char *to, uint8_t *out, size_t capacity) {
  return from < to ? base64Decode(from, size_t(to - from), out, capacity) : -1;
}

// Three base64 parts joined by ":"; false when the text is not so, or the cipher text is no
// longer than its tag.
bool readSealedField(const WipedString &text, SealedField *field) {
  const char *start = text.data();
  const char *end = start + text.size();
  const char *first = static_cast<const char *>(memchr(start, ':', text.size()));
  if (first == nullptr) return false;
  const char *second = static_cast<const char *>(memchr(first + 1, ':', size_t(end - first - 1)));
  if (second == nullptr || memchr(second + 1, ':', size_t(end - second - 1)) != nullptr)
    return false;
  const size_t capacity = size_t(first - start) / 4 * 3 + 3;
  if (!allocateWiped(&field->body, capacity)) return false;
  const long body = decodePart(start, first, field->body.bytes, capacity);
  const long salt = decodePart(first + 1, second, field->salt, sizeof field->salt);
  const long nonce = decodePart(second + 1, end, field->nonce, sizeof field->nonce);
  if (body <= long(gcmTagSize) || salt < 1 || nonce < 1) return false;
  field->bodyLength = size_t(body);
  field->saltLength = size_t(salt);
  field->nonceLength = size_t(nonce);
  return true;
}

// The field opened under key into *plain; false (nothing kept) when its tag does not hold.
bool openSealedField(const SealedField &field, const uint8_t key[backupKeySize],
                     WipedBuffer *plain) {
  const size_t length = field.bodyLength - gcmTagSize;
  if (!allocateWiped(plain, length)) return false;
  if (aesGcmOpen(key, field.nonce, field.nonceLength, field.body.bytes, length,
                 field.body.bytes + length, plain->bytes))
    return true;
  freeWiped(plain);
  return false;
}

// The label is often "issuer:account" itself; the issuer is not written twice.
const char *withoutIssuer(const char *label, const char *issuer) {
  const size_t n = strlen(issuer);
  if (n == 0 || strncmp(label, issuer, n) != 0 || label[n] != ':') return label;
  label += n + 1;
  while (*label == ' ') label++;
  return label;
}

void readService(const BackupJson &service, ImportList *list) {
  const BackupJson empty = BackupJson::object();
  const BackupJson *found = jsonMember(service, "otp");
  const bool otpWrongType = found != nullptr && !found->is_null() && !found->is_object();
  const BackupJson &otp = found != nullptr && found->is_object() ? *found : empty;
  const char *issuer = backupTextOr(otp, "issuer", backupTextOr(service, "name", ""));
  const char *label = withoutIssuer(backupTextOr(otp, "label", ""), issuer);
  const char *secret = backupText(service, "secret");
  BackupAccountFields fields{};
  // An "otp" that is there but no object says nothing of how the codes are made.
  fields.type = otpWrongType ? wrongTypeText : backupTextOr(otp, "tokenType", "totp");
  fields.issuer = issuer;
  fields.account = backupTextOr(otp, "account", label);
  fields.secret = secret != nullptr ? secret : wrongTypeText;
  fields.algorithm = backupTextOr(otp, "algorithm", nullptr);
  fields.digits = backupNumber(otp, "digits");
  fields.period = backupNumber(otp, "period");
  char counter[counterTextSize];
  fields.counter = backupCounter(otp, "counter", counter);
  addBackupAccount(fields, list);
}

BackupResult readServices(const BackupJson &services, ImportList *list) {
  if (!services.is_array()) return BackupResult::damaged;
  for (const BackupJson &service : services)
    if (!service.is_object()) return BackupResult::damaged;
  for (const BackupJson &service : services) readService(service, list);
  return BackupResult::ok;
}

BackupResult readOpenedServices(const WipedBuffer &plain, ImportList *list) {
  BackupJson services;
  if (!parseBackupJson(reinterpret_cast<const char *>(plain.bytes), plain.length, &services))
    return BackupResult::damaged;
  return readServices(services, list);
}

BackupResult readSealed(const BackupJson &root, const char *password, size_t passwordLength,
                        ImportList *list) {
  if (!backupCryptoAvailable()) return BackupResult::noCryptoLibrary;
  static SealedField body, reference;  // salts and bodies: large for the stack
  body = SealedField{};
  reference = SealedField{};
  const BackupJson *referenceValue = jsonMember(root, "reference");
  const bool hasReference = referenceValue != nullptr && !referenceValue->is_null();
  BackupResult result = BackupResult::ok;
  if (!readSealedField(*jsonString(root, "servicesEncrypted"), &body)) result = BackupResult::damaged;
  if (result == BackupResult::ok && hasReference &&
      (!referenceValue->is_string() ||
       !readSealedField(referenceValue->get_ref<const WipedString &>(), &reference)))
    result = BackupResult::damaged;

  uint8_t key[backupKeySize];
  if (result == BackupResult::ok &&
      !pbkdf2Key(Pbkdf2Hash::sha256, password, passwordLength, body.salt, body.saltLength,
                 twoFasIterations, key))
    result = BackupResult::noCryptoLibrary;
  WipedBuffer plain{};
  if (result == BackupResult::ok && hasReference) {
    // The reference is sealed with the body's salt; one that names its own gets its own key.
    uint8_t referenceKey[backupKeySize];
    const bool sameSalt = reference.saltLength == body.saltLength &&
                          memcmp(reference.salt, body.salt, body.saltLength) == 0;
    bool opened = false;
    if (sameSalt)
      opened = openSealedField(reference, key, &plain);
    else if (pbkdf2Key(Pbkdf2Hash::sha256, password, passwordLength, reference.salt,
                       reference.saltLength, twoFasIterations, referenceKey))
      opened = openSealedField(reference, referenceKey, &plain);
    wipeBytes(referenceKey, sizeof referenceKey);
    freeWiped(&plain);
    if (!opened) result = BackupResult::wrongPassword;
  }
  if (result == BackupResult::ok && !openSealedField(body, key, &plain)) {
    // Without a reference, a wrong password and a damaged body fail the same tag: the format
    // cannot tell them apart, and a wrong password is the likelier.
    result = hasReference ? BackupResult::damaged : BackupResult::wrongPassword;
  }
  if (result == BackupResult::ok) result = readOpenedServices(plain, list);
  freeWiped(&plain);
  wipeBytes(key, sizeof key);
  freeWiped(&body.body);
  freeWiped(&reference.body);
  wipeBytes(&body, sizeof body);
  wipeBytes(&reference, sizeof reference);
  return result;
}

bool isSealed(const BackupJson &root) {
  const WipedString *sealed = jsonString(root, "servicesEncrypted");
  return sealed != nullptr && !sealed->empty();
}
}  // namespace

bool isTwoFasBackup(const BackupJson &root, bool *sealed) {
  *sealed = false;
  const BackupJson *version = jsonMember(root, "schemaVersion");
  const BackupJson *services = jsonMember(root, "services");
  if (version == nullptr || !version->is_number()) return false;
  if ((services == nullptr || !services->is_array()) && !isSealed(root)) return false;
  *sealed = isSealed(root);
  return true;
}

BackupResult readTwoFasBackup(const BackupJson &root, const char *password, size_t passwordLength,
                              ImportList *list) {
  int64_t version = 0;
  if (!jsonInteger(root, "schemaVersion", &version) || version < firstSchema ||
      version > lastSchema)
    return BackupResult::unsupportedVersion;
  if (isSealed(root)) return readSealed(root, password, passwordLength, list);
  const BackupJson *services = jsonMember(root, "services");
  return services != nullptr ? readServices(*services, list) : BackupResult::damaged;
}
