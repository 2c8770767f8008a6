// Writing the accounts an import adds: one entry line each, all in one rewrite.
#include "transfer/import_append.h"

#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry_line.h"
#include "store/entry_rules.h"
#include "store/name_text.h"
#include "vault/master_key.h"

using enum RewriteResult;

namespace {
// Turns the accounts marked for adding into entry lines and appends them in a single call.
// appendImported builds each line through importedEntryLine, which seals or base32-encodes the
// secret and cuts the name by importedNameLength. One failed line stops the loop before anything
// is appended.
constexpr size_t importLineSize = loaderLineLimit + 1;
// Global, not on the stack: every line of an import, wiped once written.
char importLines[maxImportCount][importLineSize];
// One buffer takes either form of the secret, so the sealed size must cover base32 too.
static_assert(sealedTextSize >= base32TextSize(maxSecretLength));
}  // namespace

size_t importedNameLength(const char *name, int secretLength, const char *options) {
  const size_t length = strnlen(name, importedNameSize - 1);
  const size_t optionsLength = options[0] != '\0' ? 1 + strlen(options) : 0;       // ";" first
  // The sealed length is counted even when encryption is off. With 60 sealed characters and 5 of
  // options, rest is 1 + 60 + 6 = 67.
  const size_t rest = 1 + size_t(sealedTextLength(secretLength)) + optionsLength;  // ":" first
  if (length + rest <= loaderLineLimit) return length;
  return withoutTrailingBlanks(name, cutLength(name, length, loaderLineLimit - rest));
}

RewriteResult importedEntryLine(const ImportedAccount &account, char *line, size_t size) {
  char secret[sealedTextSize];
  if (keyState.encryptionEnabled) {
    if (!sealSecret(account.secret, account.secretLength, account.name, secret))
      return noRandomSource;
  } else {
    base32Encode(account.secret, account.secretLength, secret);
  }
  char options[optionsTextSize];
  formatOptions(optionsOf(account), options, sizeof options);
  const size_t nameLength = importedNameLength(account.name, account.secretLength, options);
  const bool fits = formatEntryLine(account.name, nameLength, secret, options, line, size);
  wipeBytes(secret, sizeof secret);
  return fits ? ok : lineTooLong;
}

RewriteResult appendImported(const ImportList &list) {
  const char *lines[maxImportCount];
  int count = 0;
  RewriteResult rc = ok;
  for (int i = 0; rc == ok && i < list.count; i++) {
    if (list.items[i].action != ImportAction::add) continue;
    rc = importedEntryLine(list.items[i].account, importLines[count], importLineSize);
    lines[count] = importLines[count];
    // Counted even when the line failed, so the wipe below covers what it left: a failure on the
    // third line clears all three.
    count++;
  }
  if (rc == ok && count > 0) rc = appendLines(lines, count);
  wipeBytes(importLines, sizeof importLines[0] * size_t(count));
  return rc;
}
