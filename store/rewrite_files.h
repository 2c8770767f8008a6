#pragma once
// The files of one rewrite, shared by rewriteLine and rewriteAllSealed.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <ctime>

#include "store/rewrite.h"

constexpr int rewriteLineSize = 4096;  // lines of up to 4095 characters can be carried over

// Permission bits the replacing file takes: those of the file it replaces, or owner read and
// write for a new file, which may hold plain secrets.
extern mode_t replaceMode;

// The entry file as the rewrite found it when it opened it; present is false when it was not
// there. Compared again just before the rename: a change by another program in between would
// be lost with the old file.
struct EntryFileIdentity {
  bool present;
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
};
extern EntryFileIdentity entryIdentity;

// Resolves the entry file's links, opens the entry file for reading (*entry is nullptr when it
// does not exist) and creates the temporary file beside it. ok, readFailed when the entry file
// exists but cannot be opened, notRegularFile when it is no regular file, writeFailed when the
// temporary file cannot be created or another save of the same file is under way,
// tempFileInTheWay when something not left by an earlier save sits at its path, pathTooLong;
// after a failure nothing is open and no file has been touched.
RewriteResult openRewriteFiles(FILE **entry, FILE **temp);

// Drops the lock on the temporary file that openRewriteFiles took; finishRewrite calls it once
// the file is renamed or removed.
void releaseTemporaryFile();

// True when the entry file is still the one (or still absent, as) entryIdentity recorded.
bool entryFileUnchanged();

// Called when the line reader has met the end of the entry file's lines: copies the bytes from
// an end-of-file byte at a line's start to the end of the file, unchanged.
void copyHiddenRest(FILE *entry, FILE *temp);

// Closes the entry file after the copy. A read error makes the result readFailed: a copy of a
// file that was not read to its end must never replace it.
RewriteResult closeEntryFile(FILE *entry, RewriteResult result);

// Writes length bytes of text and CR LF; failures show in the file's error state.
void writeLine(FILE *temp, const char *text, size_t length);
