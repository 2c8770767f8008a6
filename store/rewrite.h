#pragma once
// Changing the entry file through a temporary copy, carrying over every line not changed.
// Made in rewrite_line.cpp, rewrite_sealed.cpp, finish_rewrite.cpp and rewrite_text.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Scoped, so that "ok" and the rest name nothing outside it.
enum class RewriteResult : int {
  ok = 0,
  writeFailed = -1,       // creating, writing, flushing or closing the temporary file failed
  replaceFailed = -2,     // the temporary file could not take the entry file's name
  fileChanged = -3,       // the file no longer matches what was loaded
  lineTooLong = -4,       // a line of more than 4095 characters
  readFailed = -5,        // the entry file exists but could not be read
  notRegularFile = -6,    // the entry file is a FIFO, socket, device or directory
  tempFileInTheWay = -7,  // something not left by an earlier save sits at the temporary path
  sealedWithoutKey = -8,  // sealed secrets that no key in force opens would be lost
  pathTooLong = -9,       // the entry file's path has more than 259 characters
  noRandomSource = -10,   // the system gave no random bytes for a salt or nonce; nothing sealed
  severalHeaders = -11,   // valid "#KDF" lines with different salts: a new header loses one
  sealedInHiddenRest = -12,  // sealed secrets after an end-of-file byte, which no key reaches
  untrustedLink = -13,    // the entry path is another user's link in a shared sticky folder
  fileBusy = -14,         // another program holds the entry file's lock for too long
  backupFailed = -15,     // the copy kept before a password change could not be made
  counterAtEnd = -16,     // an HOTP account's counter is at maxCounter: no code is left
};

// lineNumber 0 appends newLine; otherwise replaces (or with deleteLine removes) that line if
// it still hashes to lineHash. newLine is given without a line end.
RewriteResult rewriteLine(int32_t lineNumber, uint32_t lineHash, bool deleteLine,
                          const char *newLine);

// Appends count lines (each given without a line end) after the last line in one rewrite:
// the file gets all of them or, when the rewrite fails, none.
RewriteResult appendLines(const char *const *newLines, int count);

// Writes a new "#KDF" header first, drops every other "#KDF " line and seals each table
// entry's secret anew under keyState. With previousKey, well-formed sealed secrets on lines
// outside the table are opened with it and sealed anew too, so none becomes unreadable. Before
// the file is replaced, its bytes as they were are kept in backupFilePath (mode 0600), which
// a failure leaves behind neither new nor half made.
RewriteResult rewriteAllSealed(const uint8_t *previousKey = nullptr);

// Where rewriteAllSealed keeps the file as it was: "<entry file>.before-password-change",
// beside the file that the entry path's links lead to; empty when the last rewrite kept none
// (there was no file to keep).
constexpr int backupFilePathSize = 296;
extern char backupFilePath[backupFilePathSize];

// Ends a rewrite: checks and closes the temporary file, then puts it in the entry file's place
// (after the copy of the file as it was, when one is kept). A failure removes the temporary
// file and that copy.
RewriteResult finishRewrite(FILE *file, RewriteResult result);

// The user's message for a result (empty for ok), as showSaveError shows it.
void rewriteResultText(RewriteResult result, char *text, size_t size);

// What a password change that worked says of the copy it kept at backupFilePath.
void backupCopyText(char *text, size_t size);
