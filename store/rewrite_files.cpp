// Opening and closing the files of a rewrite.
#include "store/rewrite_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/entry_line.h"
#include "store/rewrite.h"

using enum RewriteResult;

mode_t replaceMode = 0600;
EntryFileIdentity entryIdentity;
char backupFilePath[backupFilePathSize];

namespace {
int temporaryLock = -1;  // a second descriptor of the temporary file, holding its lock
int entryLock = -1;      // a second descriptor of the entry file, holding its lock
int backupLock = -1;     // the copy's temporary file, while one is kept
bool backupPlaced = false;
char backupTempPath[backupFilePathSize + 4];  // backupFilePath and ".$$$"

constexpr int endOfFileByte = 0x1A;
constexpr char backupSuffix[] = ".before-password-change";
// How long a save waits for another program's save of the same file to end; a save takes
// milliseconds, so only a program that hangs holding the lock is waited out.
constexpr int lockWaitMilliseconds = 5000;
constexpr int lockPollMilliseconds = 10;
constexpr int maxReopens = 10;  // the file replaced again and again while we wait

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a regular file of this user with no other name can be a save's own temporary file.
bool ownTemporaryFile(const struct stat &status) {
  return S_ISREG(status.st_mode) && status.st_uid == geteuid() && status.st_nlink == 1;
}

void closeLock(int *fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Something is at a temporary path. A save killed before its rename leaves its own file
// behind, which goes; a save under way holds its lock, and anything else (another user's
// file, a hard link, a FIFO, a directory, a link) is not ours to remove or write into.
RewriteResult removeLeftover(const char *path) {
  struct stat named;
  if (lstat(path, &named) != 0) return errno == ENOENT ? ok : writeFailed;
  if (!ownTemporaryFile(named)) return tempFileInTheWay;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ok : tempFileInTheWay;
  struct stat opened;
  RewriteResult rc = ok;
  if (fstat(fd, &opened) != 0 || !sameFile(opened, named) || !ownTemporaryFile(opened))
    rc = tempFileInTheWay;
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    rc = writeFailed;  // another save of the same file is under way
  else if (unlink(path) != 0 && errno != ENOENT)
    rc = writeFailed;
  close(fd);
  return rc;
}

// Creates a temporary file for this rewrite alone, mode 0600, and locks it until its rename:
// a second instance saving the same file finds the lock and leaves the copy alone. ok with
// *fd set and *lock a second descriptor that keeps the lock once *fd is closed.
RewriteResult openTemporaryFile(const char *path, int *fd, int *lock) {
  *fd = -1;
  int created = -1;
  // O_EXCL: a new file of our own, never one that another user planted there in advance (in a
  // shared directory it would receive every secret, and keep its own owner and mode);
  // O_NOFOLLOW and O_NONBLOCK: no link followed, no wait on a FIFO.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0; created < 0; attempt++) {
    created = open(path, flags, 0600);
    if (created >= 0) break;
    if (errno != EEXIST || attempt == 1) return writeFailed;
    RewriteResult rc = removeLeftover(path);
    if (rc != ok) return rc;
  }
  struct stat opened;
  struct stat named;
  // The path must still name the file locked: another save may have removed it as a leftover
  // between its creation and the lock.
  if (flock(created, LOCK_EX | LOCK_NB) != 0 || fstat(created, &opened) != 0 ||
      !ownTemporaryFile(opened) || lstat(path, &named) != 0 || !sameFile(opened, named)) {
    close(created);
    return writeFailed;
  }
  *lock = dup(created);  // keeps the lock once the stream is closed, until the rename
  if (*lock < 0) {
    close(created);
    unlink(path);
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
    case entryFileUntrustedLink: return untrustedLink;
    default: return readFailed;
  }
}

void sleepMilliseconds(int milliseconds) {
  const struct timespec pause = {0, long(milliseconds) * 1000000L};
  nanosleep(&pause, nullptr);
}

// Waits for the entry file's lock. A save that held it has replaced the file by then, and the
// lock went with the old one: the path is opened again until the file locked is the file named.
// ok with *in (nullptr when missing), its status and entryLock set.
RewriteResult openLockedEntryFile(FILE **in, struct stat *status) {
  for (int reopen = 0; reopen < maxReopens; reopen++) {
    RewriteResult rc = entryFileResult(openEntryFile(targetFilePath, in, status));
    if (rc != ok || *in == nullptr) return rc;
    const int fd = fileno(*in);
    int waited = 0;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0 && waited < lockWaitMilliseconds) {
      sleepMilliseconds(lockPollMilliseconds);
      waited += lockPollMilliseconds;
    }
    struct stat named;
    if (waited >= lockWaitMilliseconds) {
      rc = fileBusy;
    } else if (lstat(targetFilePath, &named) == 0 && sameFile(named, *status) &&
               fstat(fd, status) == 0) {
      entryLock = dup(fd);  // the stream is closed after the copy; the lock lasts to the rename
      if (entryLock >= 0) return ok;
      rc = readFailed;
    }
    fclose(*in);
    *in = nullptr;
    if (rc != ok) return rc;
  }
  return fileBusy;
}

// The bytes of the entry file, read through its own descriptor without moving the stream,
// into a new private file beside backupFilePath.
RewriteResult copyEntryBytes(int entryFd) {
  const int written =
      snprintf(backupFilePath, sizeof backupFilePath, "%s%s", targetFilePath, backupSuffix);
  snprintf(backupTempPath, sizeof backupTempPath, "%s.$$$", backupFilePath);
  if (written < 0 || size_t(written) + 4 >= sizeof backupTempPath) return pathTooLong;
  int fd = -1;
  // Whatever is in the way there, the message names the copy that could not be made.
  RewriteResult rc = openTemporaryFile(backupTempPath, &fd, &backupLock);
  if (rc != ok) return backupFailed;
  char chunk[8192];  // the file's lines, plain secrets among them: wiped
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(entryFd, chunk, sizeof chunk, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) rc = readFailed;
    if (got <= 0) break;
    for (ssize_t done = 0; rc == ok && done < got;) {
      const ssize_t put = write(fd, chunk + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) rc = backupFailed;
      done += put > 0 ? put : 0;
    }
    if (rc != ok) break;
    offset += got;
  }
  memset(chunk, 0, sizeof chunk);
  if (rc == ok && fsync(fd) != 0) rc = backupFailed;
  if (close(fd) != 0 && rc == ok) rc = backupFailed;
  if (rc != ok) dropBackupCopy();
  return rc;
}

// One line of the hidden rest, of length bytes: notes a sealed secret in due form in it.
void checkHiddenLine(char *line, size_t *length, bool *holdsSealed) {
  line[*length] = '\0';
  if (holdsSealedSecret(line, splitEntryLine(line, SIZE_MAX))) *holdsSealed = true;
  *length = 0;
}

}  // namespace

void syncDirectoryOf(const char *path) {
  char directory[backupFilePathSize];
  const char *slash = strrchr(path, '/');
  size_t n = slash == nullptr ? 0 : slash == path ? 1 : size_t(slash - path);
  if (n == 0) {
    memcpy(directory, ".", 2);
  } else {
    memcpy(directory, path, n);
    directory[n] = '\0';
  }
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void releaseRewriteLocks() {
  closeLock(&temporaryLock);
  closeLock(&entryLock);
  closeLock(&backupLock);
}

RewriteResult openRewriteFiles(FILE **entry, FILE **temp, bool keepCopy) {
  *entry = nullptr;
  *temp = nullptr;
  backupPlaced = false;
  backupTempPath[0] = '\0';
  backupFilePath[0] = '\0';
  if (dataFilePathTooLong) return pathTooLong;
  switch (resolveTargetFilePath()) {
    case LinkResult::ok: break;
    case LinkResult::untrustedLink: return untrustedLink;
    case LinkResult::loop: return readFailed;      // nothing to read
    case LinkResult::tooLong: return writeFailed;  // no room for the temporary file's path
  }
  FILE *in = nullptr;
  struct stat status;
  // Only a file that is not there counts as missing; one that is there but unreadable must
  // never be replaced by what little the rewrite adds.
  RewriteResult rc = openLockedEntryFile(&in, &status);
  if (rc != ok) return rc;
  entryIdentity.present = in != nullptr;
  if (in != nullptr) {
    entryIdentity.device = status.st_dev;
    entryIdentity.inode = status.st_ino;
    entryIdentity.size = status.st_size;
    entryIdentity.modified = status.st_mtim;
  }
  replaceMode = in != nullptr ? status.st_mode & 07777 : 0600;
  if (keepCopy && in != nullptr) rc = copyEntryBytes(fileno(in));
  int fd = -1;
  if (rc == ok) rc = openTemporaryFile(tempFilePath, &fd, &temporaryLock);
  FILE *out = rc == ok ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      close(fd);
      unlink(tempFilePath);
    }
    dropBackupCopy();
    releaseRewriteLocks();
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

bool placeBackupCopy() {
  if (backupLock < 0) return true;
  if (rename(backupTempPath, backupFilePath) != 0) return false;
  backupPlaced = true;
  syncDirectoryOf(backupFilePath);
  return true;
}

void dropBackupCopy() {
  if (backupLock < 0) return;
  if (backupPlaced)
    unlink(backupFilePath);
  else if (backupTempPath[0] != '\0')
    unlink(backupTempPath);
  backupPlaced = false;
}

void copyHiddenRest(FILE *entry, FILE *temp, bool *holdsSealed) {
  int c = getc(entry);
  if (c == EOF) return;
  // Reading stopped at an end-of-file byte at a line's start: the lines after it are hidden
  // from the program but still the user's, so they go over byte for byte.
  if (c != endOfFileByte) {
    ungetc(c, entry);
    return;
  }
  char line[rewriteLineSize];  // the hidden line being looked at, its first 4095 bytes
  size_t length = 0;
  for (; c != EOF; c = getc(entry)) {
    putc(c, temp);
    if (holdsSealed == nullptr) continue;
    if (c == '\n')
      checkHiddenLine(line, &length, holdsSealed);
    else if (c != '\r' && length < sizeof line - 1)
      line[length++] = char(c);
  }
  if (holdsSealed != nullptr) checkHiddenLine(line, &length, holdsSealed);
  memset(line, 0, sizeof line);
}

RewriteResult closeEntryFile(FILE *entry, RewriteResult result) {
  if (ferror(entry)) result = readFailed;
  fclose(entry);
  return result;
}

RewriteResult checkHeaderScan(const KdfHeaderScan &scan, RewriteResult result) {
  if (result != ok) return result;
  return sameKdfHeader(scan.first, loadedKdfHeader) ? ok : fileChanged;
}

void writeLine(FILE *temp, const char *text, size_t length) {
  fwrite(text, 1, length, temp);
  fputs("\r\n", temp);
}
