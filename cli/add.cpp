// add: accounts from otpauth links, with the import's reader and plan, or one typed entry whose
// secret comes from standard input, never from the command line, where every user of the
// machine could read it in the process list.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"
#include "store/entry_line.h"
#include "store/entry_rules.h"
#include "store/load.h"
#include "transfer/account.h"
#include "transfer/import_append.h"
#include "transfer/import_list.h"
#include "transfer/import_plan.h"
#include "transfer/import_text.h"

namespace {
constexpr size_t linkTextSize = 64 * 1024;  // the URIs read from standard input
char linkText[linkTextSize];                // global: it holds secrets, wiped after use
ImportList importList;                      // global for its size; wiped after use

// Standard input whole, for "add -", read past stdio so that no copy of the links stays in a
// buffer this program cannot wipe. False when it does not fit.
bool readAllInput(size_t *length) {
  *length = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, linkText + *length, linkTextSize - 1 - *length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    *length += size_t(got);
    if (*length == linkTextSize - 1) break;
  }
  linkText[*length] = '\0';
  char more = 0;
  return !(*length == linkTextSize - 1 && read(STDIN_FILENO, &more, 1) == 1);
}

// What became of each account, as the import window lists it; exitFailed when any was not
// taken for another reason than being there already.
int reportImport() {
  int status = exitOk;
  char action[96];
  char shown[printableSize];
  for (int i = 0; i < importList.count; i++) {
    const ImportItem &item = importList.items[i];
    importActionText(item, action, sizeof action);
    fprintf(stderr, "%s: %s\n",
            item.account.name[0] != '\0' ? printable(item.account.name, shown) : "(link)", action);
    if (item.action == ImportAction::refused || item.action == ImportAction::noRoom)
      status = exitFailed;
  }
  if (importList.more > 0) {
    char text[120];
    cliMoreAccountsText(long(importList.more), text, sizeof text);
    complain("%s", text);
    status = exitFailed;
  }
  return status;
}

int addLinks(const Request &request) {
  // The password first: with --password-stdin it is the first line, the links follow.
  int status = openEntries(request, keyForSecrets, false);
  if (status != exitOk) return status;
  const char *argument = request.operands[0];
  size_t length = 0;
  if (strcmp(argument, "-") == 0) {
    if (!readAllInput(&length)) {
      complain("standard input holds more than %ld bytes of links", long(linkTextSize - 1));
      return exitUsage;
    }
    readImportText(linkText, length, &importList);
  } else {
    readImportText(argument, strlen(argument), &importList);
  }
  if (importList.count == 0) {
    complain("no otpauth:// or otpauth-migration:// link was given");
    return exitUsage;
  }
  planImport(&importList, entryTable);
  status = reportRewrite(appendImported(importList));
  if (status != exitOk) return status;
  return reportImport();
}

// Name and options from the command line, checked by the rules the entry editor checks its
// fields by; an option not given keeps its default, one given empty is refused.
int readAccountOptions(const Request &request, ImportedAccount *account) {
  snprintf(account->name, sizeof account->name, "%s", "");
  const char *name = request.values[valueName];
  if (strlen(name) >= sizeof account->name) return reportFault(EntryFault::nameTooLong);
  snprintf(account->name, sizeof account->name, "%s", name);
  int status = checkNewName(account->name);
  EntryOptions options{};
  if (status == exitOk)
    status =
        reportFault(checkEntryOptions(request.values[valueAlgorithm], request.values[valueDigits],
                                      request.values[valueInterval],
                                      request.values[valueCounter], &options));
  account->algorithm = options.algorithm;
  account->digits = options.digits;
  account->interval = options.interval;
  account->counterBased = options.counterBased;
  account->counter = options.counter;
  return status;
}

int readSecret(const Request &request, ImportedAccount *account) {
  char *text = typedSecrets.secretLine;
  int status = exitOk;
  if (!readSecretLine(request, "Secret (base32): ", text, secretLineSize)) {
    complain("no secret on standard input");
    status = exitUsage;
  } else {
    status = reportFault(readEntrySecret(text, account->secret, &account->secretLength));
  }
  wipeBytes(text, secretLineSize);
  return status;
}

int addTyped(const Request &request) {
  ImportedAccount account{};
  int status = readAccountOptions(request, &account);
  // The password first, then the secret: both may come from standard input, in that order.
  if (status == exitOk) status = openEntries(request, keyForSecrets, false);
  if (status == exitOk) status = readSecret(request, &account);
  if (status == exitOk && entryTable.count >= maxEntries) {
    complain("%s", listFullText);
    status = exitFailed;
  }
  char line[loaderLineLimit + 1];
  if (status == exitOk) status = reportRewrite(importedEntryLine(account, line, sizeof line));
  if (status == exitOk) status = reportRewrite(rewriteLine(0, 0, false, line));
  wipeBytes(line, sizeof line);
  wipeBytes(&account, sizeof account);
  return status;
}
}  // namespace

int runAdd(const Request &request) {
  const bool typed = (request.options & optName) != 0;
  if (typed == (request.operandCount == 1) ||
      (!typed &&
       (request.options & (optAlgorithm | optDigits | optInterval | optCounter)) != 0)) {
    complain("usage: kavrin-cli [-f FILE] %s", findCommand("add")->usage);
    return exitUsage;
  }
  const int status = typed ? addTyped(request) : addLinks(request);
  wipeBytes(linkText, sizeof linkText);
  wipeBytes(&importList, sizeof importList);
  return status;
}
