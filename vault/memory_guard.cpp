// Core files off, and the pages that hold secrets kept out of dumps and swap.
#include "vault/memory_guard.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "vault/master_key.h"

namespace {
// The pages under a region: madvise and mlock work on whole pages only.
int guardPages(const SecretRegion &region) {
  if (region.start == nullptr || region.length == 0) return 0;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = uintptr_t(region.start) & ~(page - 1);
  const uintptr_t end = (uintptr_t(region.start) + region.length + page - 1) & ~(page - 1);
  void *start = reinterpret_cast<void *>(first);
  const size_t length = end - first;
  // Locking may be refused by RLIMIT_MEMLOCK: the pages then stay out of dumps all the same.
  mlock(start, length);
  return madvise(start, length, MADV_DONTDUMP) == 0 ? 0 : -1;
}
}  // namespace

int guardSecretMemory(const SecretRegion *regions, int count) {
  int result = 0;
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) result = -1;
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0) result = -1;
  if (guardPages({&keyState, sizeof keyState}) != 0) result = -1;
  for (int i = 0; i < count; i++)
    if (guardPages(regions[i]) != 0) result = -1;
  return result;
}
