#pragma once
// The files of one rewrite, shared by rewriteLine and rewriteAllSealed.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <ctime>

#include "store/kdf_header.h"
#include "store/rewrite.h"

constexpr int rewriteLineSize = 4096;  // lines of up to 4095 characters can be carried over

// Permission bits the replacing file takes once it has the entry file's name: those of the
// file it replaces, or owner read and write for a new file. Until then it keeps 0600, so that
// a temporary file never shows its secrets to more eyes than the user's.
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
// does not exist), takes its lock (flock, held until the rename, so that two programs that both
// take it never interleave their saves) and creates the temporary file beside it; with
// keepCopy, also a copy of the file's bytes that finishRewrite puts at backupFilePath. ok,
// readFailed when the entry file exists but cannot be opened, notRegularFile when it is no
// regular file, untrustedLink, fileBusy when another program keeps the lock, writeFailed when
// the temporary file cannot be created or another save of the same file is under way,
// tempFileInTheWay when something not left by an earlier save sits at its path, backupFailed,
// pathTooLong; after a failure nothing is open and no file has been touched.
RewriteResult openRewriteFiles(FILE **entry, FILE **temp, bool keepCopy = false);

// Drops the locks that openRewriteFiles took and forgets the copy's temporary file;
// finishRewrite calls it once the files are renamed or removed.
void releaseRewriteLocks();

// True when the entry file is still the one (or still absent, as) entryIdentity recorded.
bool entryFileUnchanged();

// Syncs the directory of path, so that a rename into it survives a crash. Some file systems
// cannot sync a directory; the file is in place by then either way, so nothing is reported.
void syncDirectoryOf(const char *path);

// Puts the copy of the file as it was at backupFilePath; true when there is none to put.
bool placeBackupCopy();
// Removes the copy again, placed or not: a change that failed leaves none behind.
void dropBackupCopy();

// Called when the line reader has met the end of the entry file's lines: copies the bytes from
// an end-of-file byte at a line's start to the end of the file, unchanged. holdsSealed, when
// given, is set when a line of that hidden rest holds a sealed secret in due form.
void copyHiddenRest(FILE *entry, FILE *temp, bool *holdsSealed = nullptr);

// Closes the entry file after the copy. A read error makes the result readFailed: a copy of a
// file that was not read to its end must never replace it.
RewriteResult closeEntryFile(FILE *entry, RewriteResult result);

// The header lines met in the copy against the header of the last load: fileChanged when
// another program gave the file another password since (its table and key are then the old
// one's), or took it away. result when it is not ok.
RewriteResult checkHeaderScan(const KdfHeaderScan &scan, RewriteResult result);

// Writes length bytes of text and CR LF; failures show in the file's error state.
void writeLine(FILE *temp, const char *text, size_t length);
