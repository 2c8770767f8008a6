#pragma once
// The reader of each backup format, behind readBackup (transfer/backup.h), one source each:
// aegis_read.cpp, twofas_read.cpp, andotp_read.cpp, bitwarden_read.cpp. Each reads its
// accounts into list in the backup's order (addBackupAccount) and wipes what it opened.
#include <cstddef>
#include <cstdint>

#include "transfer/backup.h"
#include "transfer/backup_json.h"

// The shape that tells each JSON format apart; sealed where it needs a password.
bool isAegisVault(const BackupJson &root, bool *sealed);
bool isTwoFasBackup(const BackupJson &root, bool *sealed);
bool isAndOtpJson(const BackupJson &root);
bool isBitwardenExport(const BackupJson &root);

BackupResult readAegisVault(const BackupJson &root, const char *password, size_t passwordLength,
                            ImportList *list);
BackupResult readTwoFasBackup(const BackupJson &root, const char *password,
                              size_t passwordLength, ImportList *list);
BackupResult readAndOtpJson(const BackupJson &root, ImportList *list);
// andOTP's .json.aes: iterations, salt and nonce before the sealed JSON, or (before andOTP
// 0.6.3) the nonce alone, under the SHA-256 of the password.
BackupResult readAndOtpSealed(const uint8_t *bytes, size_t length, const char *password,
                              size_t passwordLength, ImportList *list);
BackupResult readBitwardenExport(const BackupJson &root, ImportList *list);
