// Writing the accounts an import adds: one entry line each, all in one rewrite.
#include "transfer/import_append.h"

#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "store/entry_line.h"
#include "store/name_text.h"
#include "vault/master_key.h"

using enum RewriteResult;

namespace {
constexpr size_t importLineSize = loaderLineLimit + 1;
// Global, not on the stack: every line of an import, wiped once written.
char importLines[maxImportCount][importLineSize];
static_assert(sealedTextSize >= base32TextSize(64));
}  // namespace

size_t importedNameLength(const char *name, int secretLength, size_t optionsLength) {
  const size_t length = strnlen(name, importedNameSize - 1);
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
  char options[32] = "";
  if (account.algorithm != SHA1 || account.digits != 6 || account.interval != 30)
    snprintf(options, sizeof options, ";%s,%d,%lu", algorithmName(account.algorithm),
             int(account.digits), static_cast<unsigned long>(account.interval));
  const size_t nameLength = importedNameLength(account.name, account.secretLength, strlen(options));
  const int length =
      snprintf(line, size, "%.*s:%s%s", int(nameLength), account.name, secret, options);
  wipeBytes(secret, sizeof secret);
  if (length < 0 || size_t(length) >= size || size_t(length) > loaderLineLimit) {
    if (size > 0) wipeBytes(line, size);
    return lineTooLong;
  }
  return ok;
}

RewriteResult appendImported(const ImportList &list) {
  const char *lines[maxImportCount];
  int count = 0;
  RewriteResult rc = ok;
  for (int i = 0; rc == ok && i < list.count; i++) {
    if (list.items[i].action != ImportAction::add) continue;
    rc = importedEntryLine(list.items[i].account, importLines[count], importLineSize);
    lines[count] = importLines[count];
    count++;
  }
  if (rc == ok && count > 0) rc = appendLines(lines, count);
  wipeBytes(importLines, sizeof importLines[0] * size_t(count));
  return rc;
}
