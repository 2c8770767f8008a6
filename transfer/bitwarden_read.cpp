// Bitwarden's unencrypted JSON export: the TOTP field of each login, an otpauth:// link, a
// steam:// secret or a bare base32 secret.
#include <cstring>

#include "transfer/backup_account.h"
#include "transfer/backup_fields.h"
#include "transfer/backup_formats.h"
#include "transfer/otpauth_read.h"
#include "transfer/uri_text.h"

namespace {
bool isTrue(const BackupJson &root, const char *key) {
  const BackupJson *member = jsonMember(root, key);
  return member != nullptr && member->is_boolean() && member->get<bool>();
}

// Sealed with Bitwarden's own keys: a password-protected export (no items, a "data" blob) or
// one under the account's key (items whose every field is cipher text).
bool isSealedExport(const BackupJson &root) {
  return isTrue(root, "encrypted") || isTrue(root, "passwordProtected");
}

void readLink(const WipedString &totp, const char *itemName, ImportList *list) {
  ImportItem *item = addImportItem(list);
  if (item == nullptr) return;
  item->refusal = readOtpauthUri(totp.data(), totp.size(), &item->account);
  // A link without a label still has a name in the vault: the item's.
  if (item->account.name[0] == '\0') {
    const TextCursor none{itemName, itemName, false, false};
    const TextCursor name{itemName, itemName + strlen(itemName), false, false};
    buildImportedName(none, name, item->account.name);
  }
}

void readItem(const BackupJson &item, ImportList *list) {
  const BackupJson *login = jsonMember(item, "login");
  if (login == nullptr || !login->is_object()) return;
  const BackupJson *totpValue = jsonMember(*login, "totp");
  if (totpValue == nullptr || totpValue->is_null()) return;
  const char *totp = backupText(*login, "totp");
  if (totp != nullptr && totp[0] == '\0') return;
  const char *name = backupTextOr(item, "name", "");
  const char *end = totp != nullptr ? totp + strlen(totp) : nullptr;
  if (totp != nullptr && startsWithNoCase(totp, end, "otpauth://")) {
    readLink(totpValue->get_ref<const WipedString &>(), name, list);
    return;
  }
  BackupAccountFields fields{};
  fields.type = "totp";
  fields.issuer = name;
  fields.account = backupTextOr(*login, "username", "");
  fields.secret = totp != nullptr ? totp : wrongTypeText;
  if (totp != nullptr && startsWithNoCase(totp, end, "steam://")) {
    fields.type = "steam";
    fields.secret = totp + strlen("steam://");
  }
  addBackupAccount(fields, list);
}
}  // namespace

bool isBitwardenExport(const BackupJson &root) {
  if (!root.is_object()) return false;
  const BackupJson *items = jsonMember(root, "items");
  if (items != nullptr && items->is_array()) return true;
  // A password-protected export holds no items, only its sealed data.
  return isSealedExport(root) && (jsonMember(root, "passwordProtected") != nullptr ||
                                  jsonMember(root, "encKeyValidation_DO_NOT_EDIT") != nullptr);
}

BackupResult readBitwardenExport(const BackupJson &root, ImportList *list) {
  if (isSealedExport(root)) return BackupResult::sealedExport;
  const BackupJson *items = jsonMember(root, "items");
  if (items == nullptr || !items->is_array()) return BackupResult::damaged;
  for (const BackupJson &item : *items) {
    if (!item.is_object()) return BackupResult::damaged;
  }
  for (const BackupJson &item : *items) readItem(item, list);
  return BackupResult::ok;
}
