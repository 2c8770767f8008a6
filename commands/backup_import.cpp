// The backup import: the file read whole, opened with its password where sealed, its accounts
// handed to the import window that every import shares.
#include "commands/backup_import.h"

#include <cstdio>
#include <cstring>

#include "commands/import_commands.h"
#include "otp/wipe.h"
#include "transfer/backup.h"
#include "ui/file_dialog.h"
#include "ui/modal.h"
#include "ui/password_window.h"
#include "ui/wait_pointer.h"

namespace {
const FileQuestion backupFile = {
    .save = false,
    .title = "Import a backup",
    .types = "Backups (*.json *.2fas *.aes *.txt);;All files (*)",
    .proposed = nullptr,
};

constexpr char backupPasswordTitle[] = "Password of the backup";

// The accounts of the bytes into importList, asking for the password when they are sealed;
// false when cancelled. A derivation may hold the thread for seconds: the wait pointer shows.
bool readAccounts(HWND owner, const uint8_t *bytes, size_t length, BackupResult *result) {
  const BackupKind kind = detectBackup(bytes, length);
  if (kind.sealed) {
    char note[96];  // names the format found, so that a file taken for another says so
    snprintf(note, sizeof note, "Read as: %s.", backupFormatName(kind.format));
    if (!runPasswordWindow(owner, false, backupPasswordTitle, note)) return false;
  }
  const WaitPointer wait;
  *result = readBackup(bytes, length, passwordText,
                       kind.sealed ? strnlen(passwordText, sizeof passwordText - 1) : 0,
                       &importList);
  wipeBytes(passwordText, sizeof passwordText);
  return true;
}
}  // namespace

CommandOutcome importBackupFile(HWND owner) {
  char path[CCHMAXPATH];
  if (!askForFile(owner, backupFile, path)) return nothingChanged;
  uint8_t *bytes = nullptr;
  size_t length = 0;
  BackupResult result = readBackupFile(path, &bytes, &length);
  const bool read = result != BackupResult::ok || readAccounts(owner, bytes, length, &result);
  freeBackupBytes(bytes, length);
  if (!read) return nothingChanged;  // the password was not given
  if (result == BackupResult::ok) return importListed(owner, false);
  wipeBytes(&importList, sizeof importList);
  showError(owner, backupResultText(result));
  return nothingChanged;
}
