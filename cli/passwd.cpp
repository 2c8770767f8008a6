// passwd: sets or changes the master password, with the window program's checks: the current
// password again (a mistyped one would seal wrong bytes for good), the new one twice, and the
// old key state back in force when the rewrite fails.
#include <cstring>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/load.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

namespace {
// The key state in force before the change.
struct KeySnapshot {
  uint8_t key[32];
  uint8_t salt[16];  // nothing secret: it stands in the file's header
  uint32_t iterations;
  bool encryptionEnabled;
};
static_assert(sizeof KeySnapshot{}.key == sizeof keyState.masterKey);
static_assert(sizeof KeySnapshot{}.salt == sizeof keyState.kdfSalt);

int confirmCurrent(const Request &request) {
  if (!keyState.encryptionEnabled) return exitOk;  // no password yet: nothing to lose
  char password[passwordSize];
  int status = readPassword(request, "Master password (again): ", password);
  if (status == exitOk && !passwordGivesKeyInForce(password, strnlen(password, passwordSize - 1))) {
    complain("This password differs from the one given first. Nothing was changed.");
    status = exitFailed;
  }
  wipeBytes(password, sizeof password);
  return status;
}

// The new password, typed twice, as the window asks it.
int readNewPassword(const Request &request, char password[passwordSize]) {
  char repeat[passwordSize];
  int status = readPassword(request, "New master password: ", password);
  if (status == exitOk) status = readPassword(request, "Repeat the new password: ", repeat);
  if (status == exitOk && password[0] == '\0') {
    complain("Please enter a password.");
    status = exitUsage;
  }
  if (status == exitOk && strcmp(password, repeat) != 0) {
    complain("The two entries are different.");
    status = exitUsage;
  }
  wipeBytes(repeat, sizeof repeat);
  return status;
}
}  // namespace

int runPasswd(const Request &request) {
  int status = openEntries(request, keyForSecrets, false);
  if (status == exitOk) status = confirmCurrent(request);
  char password[passwordSize];
  if (status == exitOk) status = readNewPassword(request, password);
  if (status != exitOk) {
    wipeBytes(password, sizeof password);
    return status;
  }

  KeySnapshot old;
  memcpy(old.key, keyState.masterKey, sizeof old.key);
  memcpy(old.salt, keyState.kdfSalt, sizeof old.salt);
  old.iterations = keyState.kdfIterations;
  old.encryptionEnabled = keyState.encryptionEnabled;
  RewriteResult result = RewriteResult::ok;
  if (!makeSaltOrNonce(saltLabel, keyState.kdfSalt, int(sizeof keyState.kdfSalt))) {
    result = RewriteResult::noRandomSource;  // nothing derived, nothing written
  } else {
    keyState.kdfIterations = newPasswordIterations;
    deriveMasterKeyFrom(password, strnlen(password, passwordSize - 1));
  }
  wipeBytes(password, sizeof password);
  // With the old key the rewrite also re-seals sealed lines outside the table, which the
  // dropped header would otherwise leave unreadable.
  if (result == RewriteResult::ok)
    result = rewriteAllSealed(old.encryptionEnabled ? old.key : nullptr);
  if (result != RewriteResult::ok) {
    memcpy(keyState.masterKey, old.key, sizeof keyState.masterKey);
    memcpy(keyState.kdfSalt, old.salt, sizeof keyState.kdfSalt);
    keyState.kdfIterations = old.iterations;
    keyState.encryptionEnabled = old.encryptionEnabled;
  }
  wipeBytes(&old, sizeof old);
  return reportRewrite(result);
}
