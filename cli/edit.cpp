// remove and rename: one line of the file changed by the window program's rewrite, which
// checks that the line is still the one loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "otp/wipe.h"
#include "store/entry_line.h"
#include "store/entry_rules.h"
#include "store/load.h"
#include "store/sealed_field.h"

namespace {
char question[printableSize + 32];

// The window's question on the terminal; true for an answer that begins with y or Y.
bool confirmOnTerminal(const char *name) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  char shown[printableSize];
  int length = snprintf(question, sizeof question, "Delete the entry \"%s\"? [y/N] ",
                        printable(name, shown));
  if (length >= int(sizeof question)) length = int(sizeof question) - 1;
  bool yes = false;
  if (write(tty, question, size_t(length)) == length) {
    char answer = 0, c = 0;
    while (read(tty, &c, 1) == 1 && c != '\n')
      if (answer == 0) answer = c;
    yes = answer == 'y' || answer == 'Y';
  }
  close(tty);
  return yes;
}
}  // namespace

int runRemove(const Request &request) {
  int status = openEntries(request, keyForLines, true);
  int index = 0;
  if (status == exitOk) status = findEntry(request.operands[0], exactName, &index);
  if (status != exitOk) return status;
  const Entry &entry = entryTable.entries[index];
  if ((request.options & optYes) == 0) {
    if (!inputIsTerminal()) {
      complain("remove asks first on a terminal; give --yes to remove without asking");
      return exitUsage;
    }
    if (!confirmOnTerminal(wholeName(index))) {
      complain("nothing was removed");
      return exitFailed;
    }
  }
  return reportRewrite(rewriteLine(entry.lineNumber, entry.lineHash, true, ""));
}

// The line is built from what the file holds now: the new name, then everything after the
// last ':' byte for byte, so the secret (sealed or not, whatever key opens it) and the options
// stay exactly as they were, and no password is needed.
int runRename(const Request &request) {
  char newName[keptPartSize];
  if (strlen(request.operands[1]) >= sizeof newName) return reportFault(EntryFault::nameTooLong);
  snprintf(newName, sizeof newName, "%s", request.operands[1]);
  int status = checkNewName(newName);
  if (status == exitOk) status = openEntries(request, keyForLines, true);
  int index = 0;
  if (status == exitOk) status = findEntry(request.operands[0], exactName, &index);
  if (status != exitOk) return status;

  const Entry &entry = entryTable.entries[index];
  KeptParts kept{};
  status = reportRewrite(readKeptParts(entry.lineNumber, entry.lineHash, &kept));
  char line[2 * keptPartSize];
  // The secret field and the options stay as one text, as the file has them.
  if (status == exitOk &&
      !formatEntryLine(newName, strlen(newName), kept.rest, nullptr, line, sizeof line))
    status = reportRewrite(RewriteResult::lineTooLong);
  if (status == exitOk)
    status = reportRewrite(rewriteLine(entry.lineNumber, entry.lineHash, false, line));
  wipeBytes(line, sizeof line);
  wipeBytes(&kept, sizeof kept);
  return status;
}
