#pragma once
// One account of a backup, taken as a link with the same fields would be: the same name from
// issuer and account, the same checks of secret, hash, digits and period, the same refusals.
#include <cstddef>

#include "transfer/import_list.h"

struct BackupAccountFields {
  const char *type;     // "totp", "hotp", "steam", ... as the backup names it (any case)
  const char *issuer;   // may be empty
  const char *account;  // may be empty
  const char *secret;   // base32 as the backup holds it
  const char *algorithm;  // nullptr: the default
  long digits;            // 0: the default
  long period;            // 0: the default
  const char *counter;    // an HOTP account's counter in decimal; nullptr or "": none given
};

// One item of list for the account (list->more counted when the list is full). Texts are
// taken up to their first NUL. The type alone says how the codes are made: a Steam account's
// hash, digits and period are Steam's whatever the backup holds, an HOTP account's period is
// passed over and only it has a counter, and the issuer Steam of a totp account is only a name.
void addBackupAccount(const BackupAccountFields &fields, ImportList *list);
