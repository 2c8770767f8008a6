// The entry file as every command opens it: its path, its master key and its table, loaded by
// the loader the window program uses, and the messages of its failures.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/load.h"
#include "vault/master_key.h"
#include "vault/password_key.h"

namespace {
// A message that names a path, which may be as long as the command line gave it.
char message[4096 + 128];

int reportLoad(LoadResult result, const char *path, int status) {
  cliLoadText(result, path, message, sizeof message);
  complain("%s", message);
  return status;
}
}  // namespace

int chooseDataFile(const Request &request) {
  const char *path = request.values[valueFile];
  if (path == nullptr) path = getenv("KAVRIN_FILE");
  if (path == nullptr || path[0] == '\0') path = "totp.txt";
  // A cut path would name another file, which a change would then create or replace.
  if (!setDataFilePath(path)) return reportLoad(LoadResult::pathTooLong, path, exitUsage);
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
}  // namespace

int openEntries(const Request &request, KeyNeed need, bool mustExist) {
  keyState = KeyState{};
  // Read once without a key: a file with no header, the common case of a script, is then
  // read only once. A header found means sealed fields, which the loader takes only once a
  // key is in force, so the file is read again under one.
  LoadResult loaded = loadEntries();
  if (adoptKdfHeader(loadedKdfHeader)) {
    if (need == keyForSecrets) {
      const int status = unlock(request);
      if (status != exitOk) return status;
    } else {
      // An all-zero key stands in; the bytes it opens are never shown, written or used.
      keyState.encryptionEnabled = true;
    }
    loaded = loadEntries();
  }
  if (loaded == LoadResult::ok || loaded == LoadResult::linesSkipped) return readWholeNames();
  if (!mustExist && loaded == LoadResult::fileMissing) return exitOk;
  return reportLoad(loaded, dataFilePath, exitFailed);
}

void forgetSecrets() {
  wipeBytes(&entryTable, sizeof entryTable);
  wipeBytes(&keyState, sizeof keyState);
}

namespace {
// The ways a typed name can name an entry, tried in this order; the first that names any entry
// decides. A name as list prints it is taken too, so that what list printed can be given back.
enum MatchWay : int { wholeExact, printedExact, tableExact, wholePrefix, matchWayCount };

char printed[printableSize];  // a name as kavrin-cli prints it

bool matches(MatchWay way, int index, const char *name) {
  switch (way) {
    case wholeExact: return strcmp(wholeName(index), name) == 0;
    case printedExact: return strcmp(printable(wholeName(index), printed), name) == 0;
    case tableExact: return strcmp(entryTable.entries[index].name, name) == 0;
    case wholePrefix: return strncasecmp(wholeName(index), name, strlen(name)) == 0;
    case matchWayCount: break;
  }
  return false;
}
}  // namespace

int findEntry(const char *name, NameMatch match, int *index) {
  const int ways = match == nameOrPrefix ? matchWayCount : tableExact;
  for (int way = 0; way < ways; way++) {
    int count = 0;
    for (int i = 0; i < entryTable.count; i++)
      if (matches(MatchWay(way), i, name)) {
        *index = i;
        count++;
      }
    if (count == 1) return exitOk;
    if (count == 0) continue;
    complain("\"%s\" names several entries:", printable(name, printed));
    for (int i = 0; i < entryTable.count; i++)
      if (matches(MatchWay(way), i, name))
        fprintf(stderr, "  %s (line %ld)\n", printable(wholeName(i), printed),
                long(entryTable.entries[i].lineNumber));
    return exitUsage;
  }
  complain("no entry named \"%s\"", printable(name, printed));
  return exitUsage;
}

int reportRewrite(RewriteResult result) {
  if (result == RewriteResult::ok) return exitOk;
  char text[400];
  cliRewriteText(result, text, sizeof text);
  complain("%s", text);
  return exitFailed;
}

int reportFault(EntryFault fault) {
  if (fault == EntryFault::none) return exitOk;
  complain("%s", cliFaultText(fault));
  return exitUsage;
}

int checkNewName(char *name) { return reportFault(checkEntryName(name)); }
