// Writing an Aegis vault.
#include "transfer/aegis_write.h"

bool writeAegisVault(const EntryTable &, const char *const *, const char *, size_t, char **text,
                     size_t *length) {
  *text = nullptr;
  *length = 0;
  return false;
}

void freeVaultText(char *, size_t) {}
