// Putting the finished temporary file in the entry file's place.
#include <sys/stat.h>
#include <unistd.h>

#include "store/data_file.h"
#include "store/rewrite.h"
#include "store/rewrite_files.h"

using enum RewriteResult;

RewriteResult finishRewrite(FILE *file, RewriteResult result) {
  RewriteResult rc = result;
  // A second descriptor of the file outlives the stream: the mode is set through it once the
  // file has the entry file's name, never while it lies under the temporary one.
  const int fd = dup(fileno(file));
  if (rc == ok && fd < 0) rc = writeFailed;
  if (rc == ok && ferror(file)) rc = writeFailed;
  if (rc == ok && fflush(file) != 0) rc = writeFailed;
  // The content must be on the disk before its name is: else a crash could leave the entry
  // file's name on an empty file.
  if (rc == ok && fsync(fileno(file)) != 0) rc = writeFailed;
  if (fclose(file) != 0 && rc == ok) rc = writeFailed;
  // Another program may have changed the file since the copy began; the rename would throw
  // its change away with the old file.
  if (rc == ok && !entryFileUnchanged()) rc = fileChanged;
  // The file as it was takes its place beside it before the change does.
  if (rc == ok && !placeBackupCopy()) rc = backupFailed;
  // rename() replaces the old file in one step: the name always holds the old content or the
  // new. When it fails, the old file is still whole.
  if (rc == ok && rename(tempFilePath, targetFilePath) != 0) rc = replaceFailed;
  if (rc == ok) {
    if (fchmod(fd, replaceMode) != 0) { /* the file is in place, readable by the user alone */ }
    syncDirectoryOf(targetFilePath);
  } else {
    // Nothing of a failed save stays behind: no copy of the secrets under another name, no
    // copy of the file as it was.
    unlink(tempFilePath);
    dropBackupCopy();
  }
  if (fd >= 0) close(fd);
  releaseRewriteLocks();
  return rc;
}
