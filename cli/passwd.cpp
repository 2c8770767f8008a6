// passwd: sets or changes the master password, with the window program's checks: the current
// password again (a mistyped one would seal wrong bytes for good), the new one twice, and the
// old key state back in force when the rewrite fails.
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "store/password_reseal.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

namespace {
int confirmCurrent(const Request &request) {
  if (!keyState.encryptionEnabled) return exitOk;  // no password yet: nothing to lose
  char *password = typedSecrets.password;
  int status = readPassword(request, "Master password (again): ", password);
  if (status == exitOk && !passwordGivesKeyInForce(password, strnlen(password, passwordSize - 1))) {
    complain("This password differs from the one given first. Nothing was changed.");
    status = exitFailed;
  }
  wipeBytes(password, passwordSize);
  return status;
}

// The new password, typed twice, as the window asks it.
int readNewPassword(const Request &request, char password[passwordSize]) {
  char *repeat = typedSecrets.repeat;
  int status = readPassword(request, "New master password: ", password);
  if (status == exitOk) status = readPassword(request, "Repeat the new password: ", repeat);
  if (status == exitOk && password[0] == '\0') {
    complain("%s", enterPasswordText);
    status = exitUsage;
  }
  if (status == exitOk && strcmp(password, repeat) != 0) {
    complain("%s", entriesDifferText);
    status = exitUsage;
  }
  wipeBytes(repeat, passwordSize);
  return status;
}
}  // namespace

int runPasswd(const Request &request) {
  int status = openEntries(request, keyForSecrets, false);
  if (status == exitOk) status = confirmCurrent(request);
  char *password = typedSecrets.password;
  if (status == exitOk) status = readNewPassword(request, password);
  if (status != exitOk) {
    wipeBytes(password, passwordSize);
    return status;
  }

  RewriteResult result = sealUnderNewPassword(password, strnlen(password, passwordSize - 1));
  wipeBytes(password, passwordSize);
  status = reportRewrite(result);
  if (status == exitOk && backupFilePath[0] != '\0') {
    char text[400];
    backupCopyText(text, sizeof text);
    complain("%s", text);
  }
  return status;
}
