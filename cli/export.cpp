// export: every entry's otpauth URI, for another authenticator or a backup: on standard output,
// or with -o into a file of the user's own, made as the window's File > Export makes it.
#include <cstdio>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "transfer/export_file.h"
#include "transfer/otpauth_write.h"

namespace {
int exportToFile(const char *path) {
  const ExportResult result = exportEntryUris(path);
  if (result == ExportResult::ok) return exitOk;
  char text[400];
  exportResultText(result, path, text, sizeof text);
  complain("%s", text);
  return exitFailed;
}

int exportToOutput() {
  // On a screen the secrets can be read over a shoulder or stay in a scroll-back.
  if (outputIsTerminal())
    complain("warning: these links hold the secrets in clear; redirect them into a file kept "
             "safe");
  int status = exitOk;
  char uri[otpauthUriSize];
  for (int i = 0; i < entryTable.count && status == exitOk; i++) {
    if (!writeOtpauthUri(entryTable.entries[i], uri, sizeof uri) || printf("%s\n", uri) < 0)
      status = exitFailed;
  }
  wipeBytes(uri, sizeof uri);
  if (fflush(stdout) != 0) status = exitFailed;
  if (status != exitOk) complain("Could not write the links.");
  return status;
}
}  // namespace

int runExport(const Request &request) {
  const char *path = request.values[valueOutput];
  if (path != nullptr && path[0] == '\0') {
    complain("-o needs the name of the file to write");
    return exitUsage;
  }
  // "export > file" lets the shell make the file with the umask, often readable by everyone;
  // the links hold the secrets, so they go only into a file made for the user alone.
  if (path == nullptr && outputIsSharedFile()) {
    complain("standard output is a file that others can read; nothing was exported. Give "
             "-o FILE instead, which writes a file that only you can read");
    return exitFailed;
  }
  const int status = openEntries(request, keyForSecrets, true);
  if (status != exitOk) return status;
  return path != nullptr ? exportToFile(path) : exportToOutput();
}
