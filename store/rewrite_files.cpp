// Opening and closing the files of a rewrite.
#include "store/rewrite_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/rewrite.h"

using enum RewriteResult;

mode_t replaceMode = 0600;
EntryFileIdentity entryIdentity;

namespace {
int temporaryLock = -1;  // a second descriptor of the temporary file, holding its lock

constexpr int endOfFileByte = 0x1A;

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a regular file of this user with no other name can be a save's own temporary file.
bool ownTemporaryFile(const struct stat &status) {
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

// Something is at the temporary path. A save killed before its rename leaves its own file
// behind, which goes; a save under way holds its lock, and anything else (another user's
// file, a hard link, a FIFO, a directory, a link) is not ours to remove or write into.
RewriteResult removeLeftover() {
  struct stat named;
  if (lstat(tempFilePath, &named) != 0) return errno == ENOENT ? ok : writeFailed;
  if (!ownTemporaryFile(named)) return tempFileInTheWay;
  int fd = open(tempFilePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ok : tempFileInTheWay;
  struct stat opened;
  RewriteResult rc = ok;
  if (fstat(fd, &opened) != 0 || !sameFile(opened, named) || !ownTemporaryFile(opened))
    rc = tempFileInTheWay;
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    rc = writeFailed;  // another save of the same file is under way
  else if (unlink(tempFilePath) != 0 && errno != ENOENT)
    rc = writeFailed;
  close(fd);
  return rc;
}

// Creates the temporary file for this rewrite alone and locks it until its rename: a second
// instance saving the same file finds the lock and leaves the copy alone. ok with *fd set.
RewriteResult openTemporaryFile(int *fd) {
  *fd = -1;
  int created = -1;
  // O_EXCL: a new file of our own, never one that another user planted there in advance (in a
  // shared directory it would receive every secret, and keep its own owner and mode);
  // O_NOFOLLOW and O_NONBLOCK: no link followed, no wait on a FIFO.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0; created < 0; attempt++) {
    created = open(tempFilePath, flags, 0600);
    if (created >= 0) break;
    if (errno != EEXIST || attempt == 1) return writeFailed;
    RewriteResult rc = removeLeftover();
    if (rc != ok) return rc;
  }
  struct stat opened;
  struct stat named;
  // The path must still name the file locked: another save may have removed it as a leftover
  // between its creation and the lock.
  if (flock(created, LOCK_EX | LOCK_NB) != 0 || fstat(created, &opened) != 0 ||
      !ownTemporaryFile(opened) || lstat(tempFilePath, &named) != 0 || !sameFile(opened, named)) {
    close(created);
    return writeFailed;
  }
  temporaryLock = dup(created);  // keeps the lock once the stream is closed, until the rename
  if (temporaryLock < 0) {
    close(created);
    unlink(tempFilePath);
    return writeFailed;
  }
  *fd = created;
  return ok;
}

RewriteResult entryFileResult(EntryFileOpen opened) {
  switch (opened) {
    case entryFileOpened: return ok;
    case entryFileMissing: return ok;
    case entryFileNotRegular: return notRegularFile;
    default: return readFailed;
  }
}
}  // namespace

void releaseTemporaryFile() {
  if (temporaryLock >= 0) close(temporaryLock);
  temporaryLock = -1;
}

RewriteResult openRewriteFiles(FILE **entry, FILE **temp) {
  *entry = nullptr;
  *temp = nullptr;
  if (dataFilePathTooLong) return pathTooLong;
  int links = resolveTargetFilePath();
  if (links == -1) return readFailed;  // a loop of links: nothing to read
  if (links != 0) return writeFailed;  // no room for the temporary file's path
  FILE *in = nullptr;
  struct stat status;
  // Only a file that is not there counts as missing; one that is there but unreadable must
  // never be replaced by what little the rewrite adds.
  RewriteResult rc = entryFileResult(openEntryFile(targetFilePath, &in, &status));
  if (rc != ok) return rc;
  entryIdentity.present = in != nullptr;
  if (in != nullptr) {
    entryIdentity.device = status.st_dev;
    entryIdentity.inode = status.st_ino;
    entryIdentity.size = status.st_size;
    entryIdentity.modified = status.st_mtim;
  }
  replaceMode = in != nullptr ? status.st_mode & 07777 : 0600;
  int fd = -1;
  rc = openTemporaryFile(&fd);
  FILE *out = rc == ok ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      close(fd);
      unlink(tempFilePath);
      releaseTemporaryFile();
    }
    if (in != nullptr) fclose(in);
    return rc != ok ? rc : writeFailed;
  }
  *entry = in;
  *temp = out;
  return ok;
}

bool entryFileUnchanged() {
  struct stat now;
  if (lstat(targetFilePath, &now) != 0) return !entryIdentity.present && errno == ENOENT;
  return entryIdentity.present && now.st_dev == entryIdentity.device &&
         now.st_ino == entryIdentity.inode && now.st_size == entryIdentity.size &&
         now.st_mtim.tv_sec == entryIdentity.modified.tv_sec &&
         now.st_mtim.tv_nsec == entryIdentity.modified.tv_nsec;
}

void copyHiddenRest(FILE *entry, FILE *temp) {
  int c = getc(entry);
  if (c == EOF) return;
  // Reading stopped at an end-of-file byte at a line's start: the lines after it are hidden
  // from the program but still the user's, so they go over byte for byte.
  if (c != endOfFileByte) {
    ungetc(c, entry);
    return;
  }
  char chunk[4096];
  chunk[0] = char(c);
  size_t n = 1;
  do {
    fwrite(chunk, 1, n, temp);
  } while ((n = fread(chunk, 1, sizeof chunk, entry)) > 0);
}

RewriteResult closeEntryFile(FILE *entry, RewriteResult result) {
  if (ferror(entry)) result = readFailed;
  fclose(entry);
  return result;
}

void writeLine(FILE *temp, const char *text, size_t length) {
  fwrite(text, 1, length, temp);
  fputs("\r\n", temp);
}
