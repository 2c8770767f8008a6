// The guard of the secrets' memory, on this test's own process: core files off, and the pages
// of the key state and of a region handed in kept out of dumps and locked where allowed.
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/proc_memory.h"
#include "vault/master_key.h"
#include "vault/memory_guard.h"

namespace {

// Two pages and a little, starting a little into a page: the guard widens it to whole pages.
alignas(4096) char secretPages[2 * 4096 + 64];

// Whether this process can lock a few pages: a privileged user or a limit of more than a
// handful of pages (a container may set it to 0), and no sanitizer that ignores mlock.
bool lockingAllowed() {
  rlimit limit{};
  return !proctest::addressSanitizer &&
         (geteuid() == 0 || (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 65536));
}

TEST(MemoryGuard, TurnsCoreFilesOffAndKeepsTheSecretsPagesOutOfDumps) {
  const SecretRegion regions[] = {{secretPages + 100, sizeof secretPages - 100}};
  EXPECT_EQ(0, guardSecretMemory(regions, 1));

  EXPECT_EQ(0, prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  rlimit core{};
  ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &core));
  EXPECT_EQ(0u, core.rlim_cur);
  EXPECT_EQ(0u, core.rlim_max) << "nothing in the process may raise it again";

  const struct {
    const char *what;
    const void *at;
  } places[] = {
      {"the key state", &keyState},
      {"the region's first page, before its start", secretPages},
      {"the region's middle", secretPages + 4096},
      {"the region's last byte", secretPages + sizeof secretPages - 1},
  };
  for (const auto &p : places) {
    SCOPED_TRACE(p.what);
    const std::string flags = proctest::vmFlagsAt(getpid(), uintptr_t(p.at));
    ASSERT_FALSE(flags.empty()) << "no mapping found in /proc/self/smaps";
    EXPECT_TRUE(proctest::hasFlag(flags, "dd")) << flags;
    if (lockingAllowed()) {
      EXPECT_TRUE(proctest::hasFlag(flags, "lo")) << flags;
    }
  }
}

// Regions far apart (a mapping of its own, the statics) are each guarded, and nothing between
// them is touched.
TEST(MemoryGuard, RegionsFarApartAreEachGuarded) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void *mapped = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, mapped);
  const SecretRegion regions[] = {{mapped, 32}, {secretPages, 64}};
  EXPECT_EQ(0, guardSecretMemory(regions, 2));
  for (const void *at : {static_cast<const void *>(mapped), static_cast<const void *>(secretPages)}) {
    const std::string flags = proctest::vmFlagsAt(getpid(), uintptr_t(at));
    EXPECT_TRUE(proctest::hasFlag(flags, "dd")) << flags;
    if (lockingAllowed()) {
      EXPECT_TRUE(proctest::hasFlag(flags, "lo")) << flags;
    }
  }
  munmap(mapped, page);
}

// A region that is not there is passed over; the rest is guarded all the same.
TEST(MemoryGuard, AnEmptyRegionIsPassedOver) {
  const SecretRegion regions[] = {{nullptr, 16}, {secretPages, 0}};
  EXPECT_EQ(0, guardSecretMemory(regions, 2));
  EXPECT_TRUE(proctest::hasFlag(proctest::vmFlagsAt(getpid(), uintptr_t(&keyState)), "dd"));
}

}  // namespace
