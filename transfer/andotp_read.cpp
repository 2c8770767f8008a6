// andOTP's backups: the plain JSON array and the sealed .json.aes.
//
// The sealed file's layout and key, as the public reader asmw/andOTP-decrypt gives them
// (andotp_decrypt.py): "iterations[:4] + salt[4:16] + data[16:]", the count big-endian, the
// key pbkdf2_hmac('sha1', password, salt, iterations, 32), and data = IV[:12] + crypttext +
// tag[-16:] under AES-256-GCM. andOTP 0.6.2 and before wrote IV, crypttext and tag alone,
// under the key SHA256(password).
#include <cstring>

#include "otp/wipe.h"
#include "transfer/backup_account.h"
#include "transfer/backup_crypto.h"
#include "transfer/backup_fields.h"
#include "transfer/backup_formats.h"

namespace {
constexpr size_t countSize = 4;
constexpr size_t saltSize = 12;
constexpr size_t nonceSize = 12;
constexpr size_t newHeaderSize = countSize + saltSize;

bool isAccount(const BackupJson &element) {
  return element.is_object() && jsonMember(element, "secret") != nullptr &&
         jsonMember(element, "type") != nullptr;
}

void readAccount(const BackupJson &element, ImportList *list) {
  const char *secret = backupText(element, "secret");
  BackupAccountFields fields{};
  fields.type = backupTextOr(element, "type", "?");
  // Old backups hold "issuer - account" or "issuer:account" in the label and no issuer: the
  // label is taken whole, as the app showed it.
  fields.issuer = backupTextOr(element, "issuer", "");
  fields.account = backupTextOr(element, "label", "");
  fields.secret = secret != nullptr ? secret : wrongTypeText;
  fields.algorithm = backupTextOr(element, "algorithm", nullptr);
  fields.digits = backupNumber(element, "digits");
  fields.period = backupNumber(element, "period");
  char counter[counterTextSize];
  fields.counter = backupCounter(element, "counter", counter);
  addBackupAccount(fields, list);
}

// data = nonce, cipher text, tag, opened under key into *plain; false when the tag does not
// hold (nothing kept).
bool openData(const uint8_t key[backupKeySize], const uint8_t *data, size_t length,
              WipedBuffer *plain) {
  if (length < nonceSize + gcmTagSize) return false;
  const size_t textLength = length - nonceSize - gcmTagSize;
  if (!allocateWiped(plain, textLength)) return false;
  if (aesGcmOpen(key, data, nonceSize, data + nonceSize, textLength, data + length - gcmTagSize,
                 plain->bytes))
    return true;
  freeWiped(plain);
  return false;
}

bool openNewFormat(const uint8_t *bytes, size_t length, uint64_t iterations, const char *password,
                   size_t passwordLength, WipedBuffer *plain) {
  uint8_t key[backupKeySize];
  bool opened = pbkdf2Key(Pbkdf2Hash::sha1, password, passwordLength, bytes + countSize,
                          saltSize, iterations, key) &&
                openData(key, bytes + newHeaderSize, length - newHeaderSize, plain);
  wipeBytes(key, sizeof key);
  return opened;
}

bool openOldFormat(const uint8_t *bytes, size_t length, const char *password,
                   size_t passwordLength, WipedBuffer *plain) {
  uint8_t key[backupKeySize];
  const bool opened =
      sha256Of(reinterpret_cast<const uint8_t *>(password), passwordLength, key) &&
      openData(key, bytes, length, plain);
  wipeBytes(key, sizeof key);
  return opened;
}
}  // namespace

bool isAndOtpJson(const BackupJson &root) {
  if (!root.is_array()) return false;
  for (const BackupJson &element : root)
    if (!isAccount(element)) return false;
  return true;
}

BackupResult readAndOtpJson(const BackupJson &root, ImportList *list) {
  if (!isAndOtpJson(root)) return BackupResult::damaged;
  for (const BackupJson &element : root) readAccount(element, list);
  return BackupResult::ok;
}

BackupResult readAndOtpSealed(const uint8_t *bytes, size_t length, const char *password,
                              size_t passwordLength, ImportList *list) {
  if (!backupCryptoAvailable()) return BackupResult::noCryptoLibrary;
  uint64_t iterations = 0;
  const bool newLayout = length >= newHeaderSize + nonceSize + gcmTagSize;
  if (newLayout)
    iterations = uint64_t(bytes[0]) << 24 | uint64_t(bytes[1]) << 16 | uint64_t(bytes[2]) << 8 |
                 uint64_t(bytes[3]);
  const bool plausible = newLayout && iterations > 0 && iterations <= maxPbkdf2Iterations;
  // The old layout has no count: its first bytes are the random nonce, so a count out of range
  // may still be an old file, which costs one SHA-256 to try. A count beyond the limit is never
  // derived.
  WipedBuffer plain{};
  const bool opened =
      (plausible && openNewFormat(bytes, length, iterations, password, passwordLength, &plain)) ||
      openOldFormat(bytes, length, password, passwordLength, &plain);
  BackupResult result = BackupResult::ok;
  if (!opened) {
    // GCM fails the same way for a wrong password and a damaged file: the format cannot tell
    // them apart, and a wrong password is the likelier. A count the new layout cannot hold is
    // what the file shows of itself.
    if (newLayout && iterations > maxPbkdf2Iterations)
      result = BackupResult::tooCostly;
    else if (newLayout && iterations == 0)
      result = BackupResult::damaged;
    else
      result = BackupResult::wrongPassword;
  }
  BackupJson root;
  if (result == BackupResult::ok &&
      (!parseBackupJson(reinterpret_cast<const char *>(plain.bytes), plain.length, &root) ||
       !isAndOtpJson(root)))
    result = BackupResult::damaged;
  if (result == BackupResult::ok) result = readAndOtpJson(root, list);
  freeWiped(&plain);
  return result;
}
