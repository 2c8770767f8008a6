// export: every entry's otpauth URI, for another authenticator or a backup, or the table as an
// Aegis vault that a phone app reads back: on standard output, or with -o into a file of the
// user's own, made as the window's File > Export makes it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "transfer/aegis_write.h"
#include "transfer/export_file.h"
#include "transfer/otpauth_write.h"

namespace {
enum class ExportFormat : int { links, aegis };

int reportExport(ExportResult result, const char *path) {
  if (result == ExportResult::ok) return exitOk;
  char text[400];
  exportResultText(result, path, text, sizeof text);
  complain("%s", text);
  return exitFailed;
}

int linksToOutput() {
  // On a screen the secrets can be read over a shoulder or stay in a scroll-back.
  if (outputIsTerminal()) complain("%s", linksOnTerminalText);
  int status = exitOk;
  char uri[otpauthUriSize];
  for (int i = 0; i < entryTable.count && status == exitOk; i++) {
    if (!writeOtpauthUri(entryTable.entries[i], uri, sizeof uri) || printf("%s\n", uri) < 0)
      status = exitFailed;
  }
  wipeBytes(uri, sizeof uri);
  if (fflush(stdout) != 0) status = exitFailed;
  if (status != exitOk) complain("%s", linksNotWrittenText);
  return status;
}

// Past stdio, so that no copy of a plain vault stays in a buffer this program cannot wipe.
bool writeAll(const char *text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text += written;
    length -= size_t(written);
  }
  return true;
}

// The whole names of the table's entries, for the writer: the table keeps 47 characters.
const char *names[maxEntries];
void collectNames() {
  for (int i = 0; i < entryTable.count; i++) names[i] = wholeName(i);
}

int vaultToOutput(const char *password, size_t passwordLength) {
  if (passwordLength == 0 && outputIsTerminal()) complain("%s", vaultOnTerminalText);
  char *text = nullptr;
  size_t length = 0;
  if (!writeAegisVault(entryTable, names, password, passwordLength, &text, &length)) {
    complain("%s", vaultNotMadeText);
    return exitFailed;
  }
  const bool written = writeAll(text, length);
  freeVaultText(text, length);
  if (written) return exitOk;
  complain("%s", vaultNotWrittenText);
  return exitFailed;
}

// --encrypt's password: twice on the terminal, once from standard input for a script.
int readNewBackupPassword(const Request &request, char *password) {
  int status = readBackupPassword(request, newBackupPasswordPrompt, password);
  const bool typed = (request.options & optPasswordStdin) == 0;
  char *repeat = typedSecrets.backupRepeat;
  if (status == exitOk && password[0] == '\0') {
    complain("%s", enterPasswordText);
    status = exitUsage;
  }
  if (status == exitOk && typed)
    status = readBackupPassword(request, repeatBackupPasswordPrompt, repeat);
  if (status == exitOk && typed && strcmp(password, repeat) != 0) {
    complain("%s", entriesDifferText);
    status = exitUsage;
  }
  wipeBytes(repeat, backupPasswordSize);
  return status;
}

int exportVault(const Request &request, const char *path) {
  char *password = typedSecrets.backupPassword;
  password[0] = '\0';
  int status = exitOk;
  if ((request.options & optEncrypt) != 0) status = readNewBackupPassword(request, password);
  const size_t length = strnlen(password, backupPasswordSize - 1);
  if (status == exitOk) {
    collectNames();
    status = path != nullptr ? reportExport(exportAegisVault(path, names, password, length), path)
                             : vaultToOutput(password, length);
  }
  wipeBytes(password, backupPasswordSize);
  return status;
}

// --format's value; exitUsage after the message when it names no format.
int chooseFormat(const Request &request, ExportFormat *format) {
  const char *value = request.values[valueFormat];
  *format = ExportFormat::links;
  if (value != nullptr && strcmp(value, "aegis") == 0)
    *format = ExportFormat::aegis;
  else if (value != nullptr && strcmp(value, "links") != 0) {
    complain("%s", formatValueText);
    return exitUsage;
  }
  if (*format != ExportFormat::aegis && (request.options & optEncrypt) != 0) {
    complain("%s", encryptNeedsAegisText);
    return exitUsage;
  }
  return exitOk;
}
}  // namespace

int runExport(const Request &request) {
  ExportFormat format = ExportFormat::links;
  int status = chooseFormat(request, &format);
  if (status != exitOk) return status;
  const char *path = request.values[valueOutput];
  if (path != nullptr && path[0] == '\0') {
    complain("-o needs the name of the file to write");
    return exitUsage;
  }
  // "export > file" lets the shell make the file with the umask, often readable by everyone;
  // secrets in clear go only into a file made for the user alone. A sealed vault is made to
  // be kept anywhere.
  const bool clear = format == ExportFormat::links || (request.options & optEncrypt) == 0;
  if (path == nullptr && clear && outputIsSharedFile()) {
    complain("%s", sharedOutputText);
    return exitFailed;
  }
  // The master password first: with --password-stdin it is the first line, the backup's next.
  status = openEntries(request, keyForSecrets, true);
  if (status != exitOk) return status;
  if (format == ExportFormat::aegis) return exportVault(request, path);
  return path != nullptr ? reportExport(exportEntryUris(path), path) : linksToOutput();
}
