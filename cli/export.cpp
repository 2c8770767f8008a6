// export: every entry's otpauth URI on standard output, for another authenticator or a backup.
#include <cstdio>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "store/otpauth.h"

int runExport(const Request &request) {
  int status = openEntries(request, keyForSecrets, true);
  if (status != exitOk) return status;
  // On a screen the secrets can be read over a shoulder or stay in a scroll-back.
  if (outputIsTerminal())
    complain("warning: these links hold the secrets in clear; redirect them into a file kept "
             "safe");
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
