#pragma once
// Backups of phone authenticators brought in: the format told by the content alone, opened
// with its password where it is sealed, every account read into an import list.
#include <cstddef>
#include <cstdint>

#include "transfer/import_list.h"

constexpr size_t maxBackupBytes = size_t(16) << 20;  // a larger file is refused unread

enum class BackupFormat : int {
  unknown,    // none of those below
  links,      // otpauth:// and otpauth-migration:// links, one a line
  aegis,      // an Aegis vault, plain or sealed
  twoFas,     // a 2FAS backup (.2fas), plain or sealed
  andOtp,     // andOTP's plain JSON array
  andOtpSealed,  // andOTP's .json.aes: binary, always sealed
  bitwarden,  // Bitwarden's unencrypted JSON export
};

struct BackupKind {
  BackupFormat format;
  bool sealed;  // a password is needed to read it
};

// The format of bytes, from their content; never reads a password.
BackupKind detectBackup(const uint8_t *bytes, size_t length);

enum class BackupResult : int {
  ok,
  tooLarge,            // over maxBackupBytes
  unreadable,          // the file could not be opened or read
  notABackup,          // no format this program reads
  damaged,             // the format's structure is broken, or a sealed body does not open
  wrongPassword,       // a slot or check that the password opens did not open
  tooCostly,           // key derivation parameters beyond the limits: never attempted
  unsupportedVersion,  // a version of the format this program does not know
  sealedExport,        // a Bitwarden export sealed with Bitwarden's own keys
  noAccounts,          // read, but it holds no account at all
  noCryptoLibrary,     // libcrypto could not be opened to read a sealed backup
};

// Reads every account of bytes (format as detectBackup tells) into list, in the backup's
// order, action unset: one item per account, refused ones with their reason. password and its
// length are used only for a sealed backup. On any result but ok, list is left empty and every
// opened secret wiped.
BackupResult readBackup(const uint8_t *bytes, size_t length, const char *password,
                        size_t passwordLength, ImportList *list);

// The message for a result other than ok, naming the format where it is known.
const char *backupResultText(BackupResult result);

// "Aegis vault", "2FAS backup", ...
const char *backupFormatName(BackupFormat format);

// The whole file at path, read into a buffer of its own (*bytes, *length), or refused without
// reading when over maxBackupBytes. freeBackupBytes wipes and frees it.
BackupResult readBackupFile(const char *path, uint8_t **bytes, size_t *length);
void freeBackupBytes(uint8_t *bytes, size_t length);
