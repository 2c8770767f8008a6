// Writing an Aegis vault (its docs/vault.md): content version 3 with an entry per account,
// of type "totp", "hotp" (with its counter, no period) or "steam" (SHA1, 5 digits, 30 seconds); sealed, a fresh master key seals the contents and one password slot seals the key.
#include "transfer/aegis_write.h"

#include <cstdlib>
#include <cstring>

#include "otp/base32.h"
#include "otp/code.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "transfer/backup_crypto.h"
#include "transfer/backup_json.h"
#include "transfer/base64.h"
#include "transfer/hex.h"
#include "transfer/otpauth_write.h"
#include "vault/system_random.h"

namespace {
// The slot's scrypt, as Aegis itself writes it.
constexpr uint64_t slotN = 32768, slotR = 8, slotP = 1;
constexpr size_t saltSize = 32;
constexpr size_t nonceSize = 12;
// 32 hex digits, 4 hyphens and the NUL make 37.
constexpr size_t uuidTextSize = 37;

bool uuidText(char text[uuidTextSize]) {
  uint8_t bytes[16];
  if (!randomSource(bytes, sizeof bytes)) return false;
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // RFC 9562: version 4
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // and its variant
  char hex[33];
  hexEncode(bytes, sizeof bytes, hex);
  size_t n = 0;
  for (size_t i = 0; i < 32; i++) {
    // A hyphen before hex digits 8, 12, 16 and 20 gives groups of 8, 4, 4, 4 and 12.
    if (i == 8 || i == 12 || i == 16 || i == 20) text[n++] = '-';
    text[n++] = hex[i];
  }
  text[n] = '\0';
  return true;
}

// The buffer bounds length at 64 bytes; the longest values passed here, 32 bytes, take 65
// characters of it. The value has its own copy before the buffer is wiped.
BackupJson hexValue(const uint8_t *bytes, size_t length) {
  char text[2 * 64 + 1];
  hexEncode(bytes, length, text);
  BackupJson value = text;
  wipeBytes(text, sizeof text);
  return value;
}

// The UUID is drawn first, so a failure returns before the secret is encoded and leaves *out as it
// was.
bool entryJson(const Entry &entry, const char *name, BackupJson *out) {
  char uuid[uuidTextSize];
  if (!uuidText(uuid)) return false;
  const size_t length = strlen(name);
  size_t issuerLength = 0;
  const bool split = splitIssuer(name, length, &issuerLength);
  char secret[base32TextSize(maxSecretLength)];
  base32Encode(entry.secret, entry.secretLength, secret);
  BackupJson &e = *out;
  e = BackupJson::object();
  // STEAM is an algorithm in the table but a type in the vault, so it is tested before
  // counterBased.
  e["type"] = entry.algorithm == STEAM ? "steam" : entry.counterBased ? "hotp" : "totp";
  e["uuid"] = uuid;
  // The separator belongs to neither part: "ACME:jo" with issuerLength 4 gives the issuer "ACME"
  // and a name of 7 - 4 - 1 = 2 characters, "jo". Without a split the whole text is the name.
  e["name"] = split ? WipedString(name + issuerLength + 1, length - issuerLength - 1)
                    : WipedString(name, length);
  e["issuer"] = split ? WipedString(name, issuerLength) : WipedString();
  e["note"] = "";
  e["favorite"] = false;
  e["icon"] = nullptr;
  BackupJson &info = e["info"];
  info = BackupJson::object();
  info["secret"] = secret;
  info["algo"] = algorithmName(entry.algorithm == STEAM ? SHA1 : entry.algorithm);
  info["digits"] = entry.digits;
  if (entry.counterBased)
    info["counter"] = entry.counter;
  else
    info["period"] = entry.interval;
  e["groups"] = BackupJson::array();
  // info holds its own copy by now; this clears the base32 text left on the stack.
  wipeBytes(secret, sizeof secret);
  return true;
}

// Text without the NULs the dumps never hold, malloc'd for the caller.
bool copyOut(const WipedString &dump, char **text, size_t *length) {
  *text = static_cast<char *>(malloc(dump.size() + 1));
  if (*text == nullptr) return false;
  memcpy(*text, dump.c_str(), dump.size() + 1);
  *length = dump.size();
  return true;
}

WipedString dumpOf(const BackupJson &json) {
  // A name that is no UTF-8 is written with U+FFFD rather than refused (or, here, aborted).
  WipedString text = json.dump(4, ' ', false, BackupJson::error_handler_t::replace);
  wipeStackBelow();  // the serializer's buffer, on the stack, held the secrets on their way
  return text;
}

// The slot and params of a sealed vault, and its db as base64 of contents sealed by a fresh
// master key.
bool sealVault(const WipedString &contents, const char *password, size_t passwordLength,
               BackupJson *vault) {
  // The keys sit in one struct so that a single wipe clears them, however far the steps below
  // came. Deriving keys.slot with N 32768 and r 8 takes about 128 * 32768 * 8 bytes, 32 MiB.
  struct Keys {
    uint8_t master[backupKeySize];
    uint8_t slot[backupKeySize];
    uint8_t salt[saltSize];
    uint8_t keyNonce[nonceSize], dbNonce[nonceSize];
    uint8_t sealedKey[backupKeySize], keyTag[gcmTagSize], dbTag[gcmTagSize];
  } keys;
  char uuid[uuidTextSize];
  // GCM keeps cipher text as long as its plain text; the extra byte means malloc is never asked
  // for 0 bytes, where a null result would pass for a failure.
  const size_t sealedSize = contents.size() + 1;
  uint8_t *sealed = static_cast<uint8_t *>(malloc(sealedSize));
  char *db = static_cast<char *>(malloc(base64TextSize(contents.size())));
  bool ok = sealed != nullptr && db != nullptr && uuidText(uuid) &&
            randomSource(keys.master, sizeof keys.master) &&
            randomSource(keys.salt, sizeof keys.salt) &&
            randomSource(keys.keyNonce, sizeof keys.keyNonce) &&
            randomSource(keys.dbNonce, sizeof keys.dbNonce) &&
            scryptKey(password, passwordLength, keys.salt, sizeof keys.salt, slotN, slotR, slotP,
                      keys.slot) &&
            aesGcmSeal(keys.slot, keys.keyNonce, sizeof keys.keyNonce, keys.master,
                       sizeof keys.master, keys.sealedKey, keys.keyTag) &&
            aesGcmSeal(keys.master, keys.dbNonce, sizeof keys.dbNonce,
                       reinterpret_cast<const uint8_t *>(contents.data()), contents.size(),
                       sealed, keys.dbTag);
  // The steps above ran in the order they depend on each other: the salt before scrypt, the slot
  // key before it seals the master key, the master key before it seals the contents. If one fails,
  // vault is left untouched.
  if (ok) {
    base64Encode(sealed, contents.size(), db);
    BackupJson slot = BackupJson::object();
    slot["type"] = 1;
    slot["uuid"] = uuid;
    slot["key"] = hexValue(keys.sealedKey, sizeof keys.sealedKey);
    // Each inner pair starts with a string, so the braces make an object and not an array.
    slot["key_params"] = {{"nonce", hexValue(keys.keyNonce, sizeof keys.keyNonce)},
                          {"tag", hexValue(keys.keyTag, sizeof keys.keyTag)}};
    slot["n"] = slotN;
    slot["r"] = slotR;
    slot["p"] = slotP;
    slot["salt"] = hexValue(keys.salt, sizeof keys.salt);
    slot["repaired"] = true;
    slot["is_backup"] = false;
    BackupJson &header = (*vault)["header"];
    header["slots"] = BackupJson::array({slot});
    header["params"] = {{"nonce", hexValue(keys.dbNonce, sizeof keys.dbNonce)},
                        {"tag", hexValue(keys.dbTag, sizeof keys.dbTag)}};
    (*vault)["db"] = db;
  }
  wipeBytes(&keys, sizeof keys);
  if (sealed != nullptr) wipeBytes(sealed, sealedSize);
  free(sealed);
  free(db);
  return ok;
}
}  // namespace

bool writeAegisVault(const EntryTable &table, const char *const *names, const char *password,
                     size_t passwordLength, char **text, size_t *length) {
  *text = nullptr;
  *length = 0;
  BackupJson contents = BackupJson::object();
  contents["version"] = 3;
  BackupJson &entries = contents["entries"];
  entries = BackupJson::array();
  for (int i = 0; i < table.count; i++) {
    const Entry &entry = table.entries[i];
    // A whole name from the caller wins over the table's shortened one; strnlen stops at the
    // field's end should it hold no NUL.
    const WipedString name = names != nullptr && names[i] != nullptr
                                 ? WipedString(names[i])
                                 : WipedString(entry.name, strnlen(entry.name, sizeof entry.name));
    BackupJson item;
    // Nothing is allocated for the caller yet, so *text stays nullptr.
    if (!entryJson(entry, name.c_str(), &item)) return false;
    entries.push_back(std::move(item));
  }
  contents["groups"] = BackupJson::array();

  BackupJson vault = BackupJson::object();
  vault["version"] = 1;
  if (passwordLength == 0) {
    // A plain vault carries its contents as an object in db, with null slots and params; a sealed
    // one has base64 text there.
    vault["header"] = {{"slots", nullptr}, {"params", nullptr}};
    vault["db"] = std::move(contents);
  } else if (!sealVault(dumpOf(contents), password, passwordLength, &vault)) {
    return false;
  }
  return copyOut(dumpOf(vault), text, length);
}

// length is the one writeAegisVault gave, without the NUL; the nullptr that a failure leaves is
// passed over.
void freeVaultText(char *text, size_t length) {
  if (text == nullptr) return;
  wipeBytes(text, length);
  free(text);
}
