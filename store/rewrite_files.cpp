// Opening and closing the files of a rewrite.
#include "store/rewrite_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/data_file.h"
#include "store/rewrite.h"

mode_t replaceMode = 0600;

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
  // O_NOFOLLOW: a link planted at the temporary path must not redirect the write elsewhere.
  int fd = open(tempFilePath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (out == nullptr) {
    if (fd >= 0) {
      close(fd);
      remove(tempFilePath);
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
