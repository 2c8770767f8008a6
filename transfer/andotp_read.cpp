// andOTP's backups: the plain JSON array and the sealed .json.aes.
#include "transfer/backup_formats.h"

bool isAndOtpJson(const BackupJson &) { return false; }

BackupResult readAndOtpJson(const BackupJson &, ImportList *) { return BackupResult::notABackup; }

BackupResult readAndOtpSealed(const uint8_t *, size_t, const char *, size_t, ImportList *) {
  return BackupResult::notABackup;
}
