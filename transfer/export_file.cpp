// The export files: every entry's URI, or an Aegis vault, in a new private file renamed into
// place.
#include "transfer/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "transfer/aegis_write.h"
#include "transfer/otpauth_write.h"

using enum ExportResult;

namespace {
bool writeAll(int fd, const char *text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written <= 0) return false;
    text += written;
    length -= size_t(written);
  }
  return true;
}
// Both paths name the same file, or the same place where none is: the directory found through
// its links and the same last name.
bool samePlace(const char *a, const char *b) {
  struct stat first, second;
  if (stat(a, &first) == 0 && stat(b, &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  if (lstat(a, &first) == 0 && lstat(b, &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  char directoryA[PATH_MAX], directoryB[PATH_MAX];
  const char *nameA = strrchr(a, '/'), *nameB = strrchr(b, '/');
  if (strcmp(nameA != nullptr ? nameA + 1 : a, nameB != nullptr ? nameB + 1 : b) != 0)
    return false;
  auto directoryOf = [](const char *path, const char *name, char *resolved) {
    char directory[PATH_MAX];
    const size_t n = name == nullptr ? 0 : name == path ? 1 : size_t(name - path);
    if (n == 0 || n >= sizeof directory) {
      snprintf(directory, sizeof directory, "%s", n == 0 ? "." : "/");
    } else {
      memcpy(directory, path, n);
      directory[n] = '\0';
    }
    return realpath(directory, resolved) != nullptr;
  };
  return directoryOf(a, nameA, directoryA) && directoryOf(b, nameB, directoryB) &&
         strcmp(directoryA, directoryB) == 0;
}
}  // namespace

bool exportWouldReplaceEntryFile(const char *path) {
  if (samePlace(path, dataFilePath)) return true;
  // The temporary file and the file the links lead to, as a save would name them.
  if (resolveTargetFilePath() != LinkResult::ok) return false;
  return samePlace(path, targetFilePath) || samePlace(path, tempFilePath);
}

namespace {
// The export file made new beside path, filled by write(fd) and renamed into place. mkstemp
// makes a file of our own with mode 0600 under a name nobody could plant in advance, and an
// existing file is replaced only whole.
template <typename Write>
ExportResult writeExportFile(const char *path, Write write) {
  if (exportWouldReplaceEntryFile(path)) return isEntryFile;
  char temporary[dataFilePathSize + 8];
  if (snprintf(temporary, sizeof temporary, "%s.XXXXXX", path) >= int(sizeof temporary))
    return pathTooLong;
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return writeFailed;
  ExportResult rc = write(fd) ? ok : writeFailed;
  if (rc == ok && fsync(fd) != 0) rc = writeFailed;
  if (close(fd) != 0 && rc == ok) rc = writeFailed;
  if (rc == ok && rename(temporary, path) != 0) rc = replaceFailed;
  if (rc != ok) unlink(temporary);
  return rc;
}
}  // namespace

ExportResult exportEntryUris(const char *path) {
  return writeExportFile(path, [](int fd) {
    bool written = true;
    char uri[otpauthUriSize + 1];
    for (int i = 0; written && i < entryTable.count; i++) {
      written = writeOtpauthUri(entryTable.entries[i], uri, sizeof uri - 1);
      const size_t length = written ? strlen(uri) : 0;
      if (written) uri[length] = '\n';
      written = written && writeAll(fd, uri, length + 1);
    }
    wipeBytes(uri, sizeof uri);
    return written;
  });
}

ExportResult exportAegisVault(const char *path, const char *const *names, const char *password,
                              size_t passwordLength) {
  if (exportWouldReplaceEntryFile(path)) return isEntryFile;
  char *text = nullptr;
  size_t length = 0;
  if (!writeAegisVault(entryTable, names, password, passwordLength, &text, &length))
    return writeFailed;
  const ExportResult rc =
      writeExportFile(path, [text, length](int fd) { return writeAll(fd, text, length); });
  freeVaultText(text, length);
  return rc;
}

void exportResultText(ExportResult result, const char *path, char *text, size_t size) {
  switch (result) {
    case ok: snprintf(text, size, "%s", ""); break;
    case pathTooLong: snprintf(text, size, "The path %s is too long.", path); break;
    case writeFailed:
      snprintf(text, size, "Cannot write the export beside %s. Nothing was exported.", path);
      break;
    case replaceFailed:
      snprintf(text, size, "Cannot save the export as %s. Nothing was exported.", path);
      break;
    case isEntryFile:
      snprintf(text, size,
               "%s is the entry file, or its temporary file: the export would take the place "
               "of the accounts. Choose another name.",
               path);
      break;
  }
}

