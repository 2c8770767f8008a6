// The password change over the rewrite: the key state before it kept aside until the new file
// is in place.
#include "store/password_reseal.h"

#include <cstring>

#include "otp/wipe.h"
#include "vault/master_key.h"
#include "vault/salt_nonce.h"
#include "vault/password_key.h"

namespace {
struct KeySnapshot {
  uint8_t key[32];
  uint8_t salt[16];  // nothing secret: it stands in the file's header
  uint32_t iterations;
  bool encryptionEnabled;
};
static_assert(sizeof KeySnapshot{}.key == sizeof keyState.masterKey);
static_assert(sizeof KeySnapshot{}.salt == sizeof keyState.kdfSalt);

void takeSnapshot(KeySnapshot *old) {
  memcpy(old->key, keyState.masterKey, sizeof old->key);
  memcpy(old->salt, keyState.kdfSalt, sizeof old->salt);
  old->iterations = keyState.kdfIterations;
  old->encryptionEnabled = keyState.encryptionEnabled;
}

void restoreKeyState(const KeySnapshot &old) {
  memcpy(keyState.masterKey, old.key, sizeof keyState.masterKey);
  memcpy(keyState.kdfSalt, old.salt, sizeof keyState.kdfSalt);
  keyState.kdfIterations = old.iterations;
  keyState.encryptionEnabled = old.encryptionEnabled;
}
}  // namespace

RewriteResult sealUnderNewPassword(const char *password, size_t length) {
  KeySnapshot old;
  takeSnapshot(&old);
  RewriteResult result = RewriteResult::ok;
  if (!makeSaltOrNonce(saltLabel, keyState.kdfSalt, int(sizeof keyState.kdfSalt))) {
    result = RewriteResult::noRandomSource;  // the salt is untouched and no key derived
  } else {
    keyState.kdfIterations = newPasswordIterations;
    deriveMasterKeyFrom(password, length);
    // With the old key the rewrite also re-seals sealed lines outside the table (after the
    // 100th entry, or with invalid options), which the dropped header would otherwise orphan.
    result = rewriteAllSealed(old.encryptionEnabled ? old.key : nullptr);
  }
  if (result != RewriteResult::ok) restoreKeyState(old);
  wipeBytes(&old, sizeof old);
  return result;
}
