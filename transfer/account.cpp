// What every reader does with an account it refuses.
#include "transfer/account.h"

#include "otp/wipe.h"

void forgetSecret(ImportedAccount *account) {
  wipeBytes(account->secret, sizeof account->secret);
  account->secretLength = 0;
  account->algorithm = 0;
  account->digits = 0;
  account->interval = 0;
  account->counterBased = false;
  account->counter = 0;
}
