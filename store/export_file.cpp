// The export file: every entry's URI, in a new private file renamed into place.
#include "store/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/otpauth.h"

using enum ExportResult;

namespace {
// Writes one URI per line for the entries of entryTable into a temporary file beside path, then
// syncs, closes and renames it. The first failure is kept in rc and skips the steps that depend on
// success, while wiping and closing still happen. writeAll goes on after a short write until the
// whole text is out.
bool writeAll(int fd, const char *text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written <= 0) return false;
    text += written;
    length -= size_t(written);
  }
  return true;
}
}  // namespace

ExportResult exportEntryUris(const char *path) {
  // mkstemp makes a file of our own with mode 0600 under a name nobody could plant in advance.
  char temporary[dataFilePathSize + 8];
  // The suffix and its NUL take the 8 extra bytes; a result that was cut is refused.
  if (snprintf(temporary, sizeof temporary, "%s.XXXXXX", path) >= int(sizeof temporary))
    return pathTooLong;
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return writeFailed;
  ExportResult rc = ok;
  char uri[otpauthUriSize + 1];
  for (int i = 0; rc == ok && i < entryTable.count; i++) {
    if (!writeOtpauthUri(entryTable.entries[i], uri, sizeof uri - 1)) {
      rc = writeFailed;
      break;
    }
    const size_t length = strlen(uri);
    // The newline overwrites the NUL, so from here the text is bounded by length + 1 alone.
    uri[length] = '\n';
    if (!writeAll(fd, uri, length + 1)) rc = writeFailed;
  }
  wipeBytes(uri, sizeof uri);
  if (rc == ok && fsync(fd) != 0) rc = writeFailed;
  if (close(fd) != 0 && rc == ok) rc = writeFailed;
  if (rc == ok && rename(temporary, path) != 0) rc = replaceFailed;
  // path is touched only by the rename, so removing the temporary file undoes a failed export.
  if (rc != ok) unlink(temporary);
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
  }
}
