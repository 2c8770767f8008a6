#pragma once
// Opening the entry file for reading, the one way every reader of it does.
#include <sys/stat.h>

#include <cstdio>

enum EntryFileOpen : int {
  entryFileOpened = 0,
  entryFileMissing = -1,     // nothing at the path
  entryFileNotRegular = -2,  // a FIFO, socket, device or directory: never read or replaced
  entryFileUnreadable = -3,  // there, but it could not be opened or examined
  entryFileUntrustedLink = -4,  // another user's link in a shared sticky folder: not followed
};

// Opens path, its links followed unless one was planted by another user (see resolveLinks),
// without waiting on a FIFO or a device, and keeps it open only when it is a
// regular file; status, when given, receives what fstat said of it. *file is nullptr unless
// the result is entryFileOpened.
EntryFileOpen openEntryFile(const char *path, FILE **file, struct stat *status = nullptr);
