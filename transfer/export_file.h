#pragma once
// Writing every entry's otpauth URI to a file the user names, readable by the user alone.
#include <cstddef>

enum class ExportResult : int {
  ok = 0,
  pathTooLong = -1,    // no room for the name of the temporary file beside it
  writeFailed = -2,    // creating, writing or syncing the new file failed; nothing replaced
  replaceFailed = -3,  // the new file could not take the name (a directory there, say)
  isEntryFile = -4,    // the name is the entry file's, its temporary file's, or another of its
};

// True when path names the entry file (its links followed or not, or another name of the same
// file), or its temporary file: an export there would replace every account by their links.
bool exportWouldReplaceEntryFile(const char *path);

// One URI a line, LF-ended, in table order. The file is made new (mode 0600, never an existing
// file opened for writing, so no other user's file or link receives the secrets) and then takes
// the name in one step, replacing what was there, unless that is the entry file.
ExportResult exportEntryUris(const char *path);

// The same file made the same way, holding the table as an Aegis vault (transfer/aegis_write.h):
// plain when passwordLength is 0, else sealed under password. names as for writeAegisVault.
ExportResult exportAegisVault(const char *path, const char *const *names, const char *password,
                              size_t passwordLength);

// The user's message for a result (empty for ok).
void exportResultText(ExportResult result, const char *path, char *text, size_t size);
