#pragma once
// What the entry file is at a moment, as its status tells it without reading it: whether it is
// there, which file bears the name, its size and when it was last changed. The window compares
// two stamps to know whether the file changed since it was loaded, so that a change elsewhere
// in the file's folder, or the window's own rewrite once loaded again, loads nothing.
#include <cstdint>

struct FileStamp {
  bool present;  // false: nothing at the path, or its status could not be read
  uint64_t device;
  uint64_t inode;  // a rename over the file gives another
  int64_t size;
  int64_t modifiedSeconds, modifiedNanoseconds;
  int64_t changedSeconds, changedNanoseconds;  // the status changed: links, mode, owner
};

// The stamp of dataFilePath, its links followed; not present when the path is too long.
FileStamp entryFileStamp();

bool sameFileStamp(const FileStamp &a, const FileStamp &b);
