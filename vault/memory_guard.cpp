// Core files off, and the pages that hold secrets kept out of dumps and swap.
#include "vault/memory_guard.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "vault/master_key.h"

namespace {
// The farthest apart the regions may lie to be guarded as one range (the statics of one
// program lie well within it).
constexpr uintptr_t oneRangeLimit = 1u << 20;

struct PageRange {
  uintptr_t first;
  uintptr_t end;
};

// The pages under a region: madvise and mlock work on whole pages only.
PageRange pagesUnder(const SecretRegion &region) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  return {uintptr_t(region.start) & ~(page - 1),
          (uintptr_t(region.start) + region.length + page - 1) & ~(page - 1)};
}

// Locked as each page is first touched (MLOCK_ONFAULT): a page never touched holds nothing to
// swap, and is not made present only to be locked. Locking may be refused by RLIMIT_MEMLOCK:
// the pages then stay out of dumps all the same. True when they are out of dumps.
bool guardPages(PageRange range, bool *locked) {
  void *start = reinterpret_cast<void *>(range.first);
  const size_t length = range.end - range.first;
  *locked = mlock2(start, length, MLOCK_ONFAULT) == 0;
  return madvise(start, length, MADV_DONTDUMP) == 0;
}

bool present(const SecretRegion &region) { return region.start != nullptr && region.length > 0; }
}  // namespace

int guardSecretMemory(const SecretRegion *regions, int count) {
  int result = 0;
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) result = -1;
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0) result = -1;

  // Every range guarded apart splits the program's mapping twice, which was most of what
  // the guard cost a short-lived run; regions that lie close together go as one range, and
  // the pages between them are guarded too. A hole or the lock limit sends each apart.
  PageRange all = pagesUnder({&keyState, sizeof keyState});
  for (int i = 0; i < count; i++) {
    if (!present(regions[i])) continue;
    const PageRange range = pagesUnder(regions[i]);
    if (range.first < all.first) all.first = range.first;
    if (range.end > all.end) all.end = range.end;
  }
  bool locked = false;
  if (all.end - all.first <= oneRangeLimit && guardPages(all, &locked) && locked) return result;

  if (!guardPages(pagesUnder({&keyState, sizeof keyState}), &locked)) result = -1;
  for (int i = 0; i < count; i++)
    if (present(regions[i]) && !guardPages(pagesUnder(regions[i]), &locked)) result = -1;
  return result;
}
