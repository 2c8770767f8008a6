// Making the key in force follow the file's header when another program changed it.
#include "commands/file_key.h"

#include <cstring>

#include "commands/unlock.h"
#include "otp/wipe.h"
#include "store/entry_file.h"
#include "store/kdf_header.h"
#include "store/load.h"
#include "ui/password_window.h"
#include "vault/master_key.h"

namespace {
// The header whose password was last asked for and not given; not present when none was, or
// when a password was given since.
KdfHeader declinedHeader;

void dropKey() {
  wipeBytes(keyState.masterKey, sizeof keyState.masterKey);
  wipeBytes(keyState.kdfSalt, sizeof keyState.kdfSalt);
  keyState.kdfIterations = 0;
  keyState.encryptionEnabled = false;
}
}  // namespace

FileKey followFileKey(HWND owner, bool askAgain) {
  KdfHeader file;
  // A file that is gone or cannot be read tells nothing; the load or the rewrite says why.
  if (readFileKdfHeader(&file) != entryFileOpened || sameKdfHeader(file, kdfHeaderInForce()))
    return FileKey::unchanged;
  if (!file.present) {
    // The password was taken away by hand: the secrets left are plain, and no key is in force.
    declinedHeader = KdfHeader{};
    dropKey();
    loadEntries();
    return FileKey::followed;
  }
  const bool declinedBefore = declinedHeader.present && sameKdfHeader(file, declinedHeader);
  if ((declinedBefore && !askAgain) ||
      !runPasswordWindow(owner, false, nullptr, passwordChangedNote)) {
    dropKey();
    declinedHeader = file;
    forgetEntries(LoadResult::passwordNotGiven);
    return FileKey::cancelled;
  }
  declinedHeader = KdfHeader{};
  keyState.kdfIterations = file.iterations;
  memcpy(keyState.kdfSalt, file.salt, sizeof keyState.kdfSalt);
  deriveMasterKey(passwordText);
  wipeBytes(passwordText, sizeof passwordText);
  loadEntries();
  return FileKey::followed;
}
