// import: the accounts of a backup file (a phone app's backup or a list of links, told by its
// content), with the import plan and the one rewrite of the window's import.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "transfer/backup.h"
#include "transfer/import_append.h"
#include "transfer/import_list.h"
#include "transfer/import_plan.h"

namespace {
ImportList backupList;  // global for its size; holds secrets, wiped after use

int reportBackup(const char *path, BackupResult result) {
  char shown[printableSize];
  complain("%s: %s", printable(path, shown), backupResultText(result));
  return exitFailed;
}

// The backup's accounts into backupList; its password asked only when it is sealed, after the
// master password, so that standard input holds them in that order.
int readAccounts(const Request &request, const char *path, const uint8_t *bytes, size_t length,
                 bool sealed) {
  char *password = typedSecrets.backupPassword;
  password[0] = '\0';
  int status = exitOk;
  if (sealed) status = readBackupPassword(request, backupPasswordPrompt, password);
  if (status == exitOk) {
    const BackupResult result = readBackup(bytes, length, password,
                                           strnlen(password, backupPasswordSize - 1), &backupList);
    if (result != BackupResult::ok) status = reportBackup(path, result);
  }
  wipeBytes(password, backupPasswordSize);
  return status;
}

// One row per account on standard output; exitFailed when any was not taken for another
// reason than being there already, or some were not read at all.
int reportRows() {
  int status = exitOk;
  char shown[printableSize];
  char row[printableSize + 200];
  for (int i = 0; i < backupList.count; i++) {
    const ImportItem &item = backupList.items[i];
    cliImportRow(item, i, printable(item.account.name, shown), row, sizeof row);
    if (printf("%s\n", row) < 0) status = exitFailed;
    if (item.action == ImportAction::refused || item.action == ImportAction::noRoom)
      status = exitFailed;
  }
  if (fflush(stdout) != 0) status = exitFailed;
  if (backupList.more > 0) {
    cliMoreAccountsText(long(backupList.more), row, sizeof row);
    complain("%s", row);
    status = exitFailed;
  }
  return status;
}

int importBackup(const Request &request, const char *path) {
  uint8_t *bytes = nullptr;
  size_t length = 0;
  // The file first: a missing or oversized one is told before any password is asked.
  const BackupResult read = readBackupFile(path, &bytes, &length);
  if (read != BackupResult::ok) return reportBackup(path, read);
  // What is no backup is told before any password is asked.
  const BackupKind kind = detectBackup(bytes, length);
  int status = exitOk;
  if (kind.format == BackupFormat::unknown) status = reportBackup(path, BackupResult::notABackup);
  // The master key seals the new lines and opens the secrets the plan compares.
  if (status == exitOk) status = openEntries(request, keyForSecrets, false);
  if (status == exitOk) status = readAccounts(request, path, bytes, length, kind.sealed);
  freeBackupBytes(bytes, length);
  if (status != exitOk) return status;
  planImport(&backupList, entryTable);
  // Written before the rows are printed, so that a row says "add" only of what the file holds.
  if ((request.options & optDryRun) == 0) {
    status = reportRewrite(appendImported(backupList));
    if (status != exitOk) return status;
  }
  return reportRows();
}
}  // namespace

int runImport(const Request &request) {
  if (request.operands[0][0] == '\0') {
    complain("%s", importNeedsFileText);
    return exitUsage;
  }
  const int status = importBackup(request, request.operands[0]);
  wipeBytes(&backupList, sizeof backupList);
  return status;
}
