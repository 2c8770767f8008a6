// Bitwarden's unencrypted JSON export: the TOTP field of each login.
#include "transfer/backup_formats.h"

bool isBitwardenExport(const BackupJson &) { return false; }

BackupResult readBitwardenExport(const BackupJson &, ImportList *) {
  return BackupResult::notABackup;
}
