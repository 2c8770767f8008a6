// Opening the entry file for reading.
#include "store/entry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "store/data_file.h"

EntryFileOpen openEntryFile(const char *path, FILE **file, struct stat *status) {
  *file = nullptr;
  // The links are followed here, so that a link planted by another user is refused by every
  // reader alike; the file at the chain's end is then opened without following one more.
  char target[dataFilePathSize];
  const LinkResult links = resolveLinks(path, target);
  if (links == LinkResult::untrustedLink) return entryFileUntrustedLink;
  if (links != LinkResult::ok) return entryFileUnreadable;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
  int fd = open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? entryFileMissing : entryFileUnreadable;
  struct stat seen;
  if (fstat(fd, &seen) != 0) {
    close(fd);
    return entryFileUnreadable;
  }
  if (!S_ISREG(seen.st_mode)) {
    close(fd);
    return entryFileNotRegular;
  }
  FILE *opened = fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
  if (opened == nullptr) {
    close(fd);
    return entryFileUnreadable;
  }
  if (status != nullptr) *status = seen;
  *file = opened;
  return entryFileOpened;
}
