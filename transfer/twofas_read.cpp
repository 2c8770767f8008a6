// A 2FAS backup, plain or sealed.
#include "transfer/backup_formats.h"

bool isTwoFasBackup(const BackupJson &, bool *sealed) {
  *sealed = false;
  return false;
}

BackupResult readTwoFasBackup(const BackupJson &, const char *, size_t, ImportList *) {
  return BackupResult::notABackup;
}
