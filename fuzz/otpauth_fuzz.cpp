// readImportText over arbitrary text: the list's invariants, and every account taken comes back
// whole through its entry line (written, then loaded by the real loader) and through its link.
// The first byte chooses whether the line is sealed; the rest is the pasted text.
#include <cstdint>
#include <cstring>

#include "fuzz/import_check.h"
#include "transfer/import_list.h"
#include "transfer/import_text.h"

namespace {
ImportList list;  // global, as the window keeps it
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 200000) return 0;
  memset(&list, 0x5A, sizeof list);
  readImportText(reinterpret_cast<const char *>(data + 1), size - 1, &list);
  fuzz::checkList(list, data[0] & 1);
  return 0;
}
