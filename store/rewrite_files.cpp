// Opening and closing the files of a rewrite.
#include "store/rewrite_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/data_file.h"
#include "store/rewrite.h"

mode_t replaceMode = 0600;
int temporaryLock = -1;

namespace {
// Opens the temporary file for this rewrite alone. Another save of the same file (a second
// instance of the program) holds a lock on it from its opening to its rename; emptying it at
// open, before the lock could tell, would hand that save a torn copy to rename. The path must
// also still name the file locked: a save that has just renamed it made it the entry file.
int openTemporaryFile() {
  // O_NOFOLLOW: a link planted at the temporary path must not redirect the write elsewhere.
  int fd = open(tempFilePath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat opened;
  struct stat named;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &opened) != 0 || lstat(tempFilePath, &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    close(fd);
    return -1;
  }
  temporaryLock = dup(fd);  // keeps the lock once the stream is closed, until the rename is done
  if (temporaryLock < 0 || ftruncate(fd, 0) != 0) {
    close(fd);
    remove(tempFilePath);
    releaseTemporaryFile();
    return -1;
  }
  return fd;
}
}  // namespace

void releaseTemporaryFile() {
  if (temporaryLock >= 0) close(temporaryLock);
  temporaryLock = -1;
}

int openRewriteFiles(FILE **entry, FILE **temp) {
  *entry = nullptr;
  *temp = nullptr;
  int links = resolveTargetFilePath();
  if (links == -1) return readFailed;   // a loop of links: nothing to read
  if (links != 0) return writeFailed;   // no room for the temporary file's path
  FILE *in = fopen(targetFilePath, "rb");
  struct stat status;
  // Only a file that is not there counts as missing; one that is there but unreadable must
  // never be replaced by what little the rewrite adds.
  if (in == nullptr && errno != ENOENT) return readFailed;
  if (in != nullptr && fstat(fileno(in), &status) != 0) {
    fclose(in);
    return readFailed;
  }
  replaceMode = in != nullptr ? status.st_mode & 07777 : 0600;
  int fd = openTemporaryFile();
  FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      close(fd);
      remove(tempFilePath);
      releaseTemporaryFile();
    }
    if (in != nullptr) fclose(in);
    return writeFailed;
  }
  *entry = in;
  *temp = out;
  return ok;
}

int closeEntryFile(FILE *entry, int result) {
  if (ferror(entry)) result = readFailed;
  fclose(entry);
  return result;
}

void writeLine(FILE *temp, const char *text, size_t length) {
  fwrite(text, 1, length, temp);
  fputs("\r\n", temp);
}
