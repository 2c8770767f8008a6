// The entry file's stamp, from its status.
#include "store/file_stamp.h"

#include <sys/stat.h>

#include "store/data_file.h"

// Takes the entry file's status with stat and compares two such stamps field by field, so that
// another inode, size or time, down to the nanosecond, counts as a change.
FileStamp entryFileStamp() {
  struct stat status;
  if (dataFilePathTooLong || stat(dataFilePath, &status) != 0) return FileStamp{};
  return FileStamp{true,
                   uint64_t(status.st_dev),
                   uint64_t(status.st_ino),
                   int64_t(status.st_size),
                   int64_t(status.st_mtim.tv_sec),
                   int64_t(status.st_mtim.tv_nsec),
                   int64_t(status.st_ctim.tv_sec),
                   int64_t(status.st_ctim.tv_nsec)};
}

bool sameFileStamp(const FileStamp &a, const FileStamp &b) {
  // Two absent stamps are equal, and an absent one differs from a present one, whatever the other
  // fields hold.
  if (!a.present || !b.present) return a.present == b.present;
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds && a.changedSeconds == b.changedSeconds &&
         a.changedNanoseconds == b.changedNanoseconds;
}
