#pragma once
// The files of one rewrite, shared by rewriteLine and rewriteAllSealed.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

constexpr int rewriteLineSize = 4096;  // lines of up to 4095 characters can be carried over

// Permission bits the replacing file takes: those of the file it replaces, or owner read and
// write for a new file, which may hold plain secrets.
extern mode_t replaceMode;

// Resolves the entry file's links, opens the entry file for reading (*entry is nullptr when it
// does not exist) and creates the temporary file beside it. ok, readFailed when the entry file
// exists but cannot be opened, writeFailed when the temporary file cannot be created or another
// save of the same file is under way; after a failure nothing is open and no file has been
// touched.
int openRewriteFiles(FILE **entry, FILE **temp);

// Drops the lock on the temporary file that openRewriteFiles took; finishRewrite calls it once
// the file is renamed or removed.
void releaseTemporaryFile();

// Closes the entry file after the copy. A read error makes the result readFailed: a copy of a
// file that was not read to its end must never replace it.
int closeEntryFile(FILE *entry, int result);

// Writes length bytes of text and CR LF; failures show in the file's error state.
void writeLine(FILE *temp, const char *text, size_t length);
