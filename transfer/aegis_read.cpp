// An Aegis vault, plain or sealed under a password slot.
#include "transfer/backup_formats.h"

bool isAegisVault(const BackupJson &, bool *sealed) {
  *sealed = false;
  return false;
}

BackupResult readAegisVault(const BackupJson &, const char *, size_t, ImportList *) {
  return BackupResult::notABackup;
}
