// The entry file as every command opens it: its path, its master key and its table, loaded by
// the loader the window program uses, and the messages of its failures.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/load.h"
#include "store/text_line.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

int chooseDataFile(const Request &request) {
  const char *path = request.values[valueFile];
  if (path == nullptr) path = getenv("KAVRIN_FILE");
  if (path == nullptr || path[0] == '\0') path = "totp.txt";
  // A cut path would name another file, which a change would then create or replace.
  if (!setDataFilePath(path)) {
    complain("Cannot open %s: the path is longer than %d characters.", path,
             dataFilePathSize - 1);
    return exitUsage;
  }
  return exitOk;
}

namespace {
int unlock(const Request &request) {
  char *password = typedSecrets.password;
  const int status = readPassword(request, "Master password: ", password);
  if (status == exitOk) deriveMasterKeyFrom(password, strnlen(password, passwordSize - 1));
  wipeBytes(password, passwordSize);
  return status;
}

bool fileIsMissing() {
  FILE *file = nullptr;
  const EntryFileOpen opened = openEntryFile(dataFilePath, &file);
  if (file != nullptr) fclose(file);
  return opened == entryFileMissing;
}
}  // namespace

int openEntries(const Request &request, KeyNeed need, bool mustExist) {
  keyState = KeyState{};
  if (readKdfHeader()) {
    if (need == keyForSecrets) {
      const int status = unlock(request);
      if (status != exitOk) return status;
    } else {
      // The loader takes a sealed field by its form once a key is in force; an all-zero key
      // stands in, and the bytes it opens are never shown, written or used.
      keyState.encryptionEnabled = true;
    }
  }
  loadEntries();
  if (strncmp(statusText, "Cannot open", 11) != 0) return exitOk;
  if (!mustExist && fileIsMissing()) return exitOk;
  complain("%s", statusText);
  return exitFailed;
}

void forgetSecrets() {
  wipeBytes(&entryTable, sizeof entryTable);
  wipeBytes(&keyState, sizeof keyState);
}

int findEntry(const char *name, int *index) {
  int exact = -1, exactCount = 0, prefix = -1, prefixCount = 0;
  const size_t length = strlen(name);
  for (int i = 0; i < entryTable.count; i++) {
    const char *candidate = entryTable.entries[i].name;
    if (strcmp(candidate, name) == 0) {
      exact = i;
      exactCount++;
    } else if (strncasecmp(candidate, name, length) == 0) {
      prefix = i;
      prefixCount++;
    }
  }
  if (exactCount == 1 || (exactCount == 0 && prefixCount == 1)) {
    *index = exactCount == 1 ? exact : prefix;
    return exitOk;
  }
  if (exactCount == 0 && prefixCount == 0) {
    complain("no entry named \"%s\"", name);
    return exitUsage;
  }
  complain("\"%s\" names several entries:", name);
  for (int i = 0; i < entryTable.count; i++) {
    const char *candidate = entryTable.entries[i].name;
    const bool matches = exactCount > 0 ? strcmp(candidate, name) == 0
                                        : strncasecmp(candidate, name, length) == 0;
    if (matches) fprintf(stderr, "  %s (line %ld)\n", candidate, long(entryTable.entries[i].lineNumber));
  }
  return exitUsage;
}

int reportRewrite(RewriteResult result) {
  if (result == RewriteResult::ok) return exitOk;
  char text[400];
  rewriteResultText(result, text, sizeof text);
  complain("%s", text);
  return exitFailed;
}

int checkNewName(char *name) {
  trimBlanks(name);
  if (name[0] == '\0') {
    complain("Please enter a name.");
    return exitUsage;
  }
  for (const char *c = name; *c != '\0'; c++)
    if (!isNameChar(static_cast<unsigned char>(*c))) {
      complain("A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.).");
      return exitUsage;
    }
  if (strlen(name) > size_t(maxNameLength)) {
    complain("A name may hold at most %d characters.", maxNameLength);
    return exitUsage;
  }
  return exitOk;
}
