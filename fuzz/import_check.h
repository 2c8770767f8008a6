#pragma once
// The model check of the import targets: every account an import takes must come back whole
// through the file and through its link. Its entry line, written to a real file and loaded by
// the real loader, gives one entry with the same secret and options, and the name as far as
// the line keeps it (whole unless the loader's 511 characters cut it) and the table holds it
// (47 characters); the link of that entry reads back to the same account. Steam and HOTP
// accounts too: their kind, and an HOTP account's counter, come back with the rest.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "store/load.h"
#include "store/name_text.h"
#include "transfer/account.h"
#include "transfer/import_append.h"
#include "transfer/import_list.h"
#include "transfer/otpauth_read.h"
#include "transfer/otpauth_write.h"
#include "transfer/uri_refusal.h"
#include "vault/master_key.h"

namespace fuzz {

// Only characters a name shows, none cut, no blank at either end and no "#" first.
inline bool cleanName(const char *name) {
  size_t n = strnlen(name, importedNameSize);
  if (n >= importedNameSize) return false;
  const auto *bytes = reinterpret_cast<const uint8_t *>(name);
  for (size_t i = 0; i < n;) {
    const NameCharacter c = readNameCharacter(bytes + i, n - i);
    if (!c.shown) return false;
    i += size_t(c.length);
  }
  return n == 0 || (name[0] != ' ' && name[0] != '#' && name[n - 1] != ' ');
}

inline void checkSameAccount(const ImportedAccount &a, const char *name, const uint8_t *secret,
                             int32_t secretLength, int32_t algorithm, int32_t digits,
                             int32_t interval, bool counterBased, uint64_t counter) {
  FUZZ_CHECK(strcmp(a.name, name) == 0);
  FUZZ_CHECK(a.secretLength == secretLength);
  FUZZ_CHECK(memcmp(a.secret, secret, size_t(secretLength)) == 0);
  FUZZ_CHECK(a.algorithm == algorithm && a.digits == digits && a.interval == interval);
  FUZZ_CHECK(a.counterBased == counterBased && a.counter == counter);
}

inline void checkAccount(const ImportedAccount &a, bool sealed) {
  FUZZ_CHECK(cleanName(a.name));
  FUZZ_CHECK(a.secretLength >= 1 && a.secretLength <= 64);
  FUZZ_CHECK(a.algorithm >= 0 && a.algorithm <= STEAM);
  if (a.algorithm == STEAM) {
    FUZZ_CHECK(a.digits == steamDigits && a.interval == steamInterval && !a.counterBased);
  } else {
    FUZZ_CHECK(a.digits >= 6 && a.digits <= 8);
    FUZZ_CHECK(a.interval >= 1 && a.interval <= 86400);
  }
  // An HOTP account has no step: it keeps the default, as the loader gives its line.
  if (a.counterBased) FUZZ_CHECK(a.interval == defaultOptions.interval);
  FUZZ_CHECK(a.counter <= maxCounter && (a.counterBased || a.counter == 0));

  keyState = {};
  for (int i = 0; i < 32; i++) keyState.masterKey[i] = uint8_t(i * 5 + 3);
  keyState.encryptionEnabled = sealed;
  char line[512];
  FUZZ_CHECK(importedEntryLine(a, line, sizeof line) == RewriteResult::ok);
  FUZZ_CHECK(strlen(line) <= loaderLineLimit);
  // The line's name: the account's, or its start cut at a character, with no blank at its end.
  const size_t kept = size_t(strrchr(line, ':') - line);
  FUZZ_CHECK(memcmp(line, a.name, kept) == 0 && cleanName(std::string(line, kept).c_str()));
  writeFile(useEntryFile("totp.txt"), std::string(line) + "\r\n");
  loadEntries();
  FUZZ_CHECK(entryTable.count == 1);
  FUZZ_CHECK(statusText[0] == '\0');
  const Entry &e = entryTable.entries[0];
  const std::string tableName(line, kept < size_t(maxNameLength) ? kept : size_t(maxNameLength));
  FUZZ_CHECK(e.nameCut == (kept > size_t(maxNameLength)));
  ImportedAccount cut = a;
  snprintf(cut.name, sizeof cut.name, "%s", tableName.c_str());
  checkSameAccount(cut, e.name, e.secret, e.secretLength, e.algorithm, e.digits, e.interval,
                   e.counterBased, e.counter);

  // The link carries the table's name, which a cut may end with part of a character or a
  // blank; the reader drops the one and trims the other.
  char uri[otpauthUriSize];
  FUZZ_CHECK(writeOtpauthUri(e, uri, sizeof uri));
  ImportedAccount back;
  FUZZ_CHECK(readOtpauthUri(uri, strlen(uri), &back) == UriRefusal::none);
  const size_t length = strlen(e.name);
  const size_t shown = withoutTrailingBlanks(e.name, cutLength(e.name, length, length));
  checkSameAccount(back, std::string(e.name, shown).c_str(), e.secret, e.secretLength,
                   e.algorithm, e.digits, e.interval, e.counterBased, e.counter);
}

// The list's own invariants, and the model check for the first few accounts taken (each costs
// a file write and a load).
inline void checkList(const ImportList &list, bool sealed) {
  FUZZ_CHECK(list.count >= 0 && list.count <= maxImportCount);
  FUZZ_CHECK(list.more >= 0);
  FUZZ_CHECK(list.more == 0 || list.count == maxImportCount);
  int checked = 0;
  for (int i = 0; i < list.count; i++) {
    const ImportItem &item = list.items[i];
    FUZZ_CHECK(int(item.refusal) >= 0 && int(item.refusal) <= int(UriRefusal::migrationTooLarge));
    FUZZ_CHECK(uriRefusalText(item.refusal)[0] != '\0' || item.refusal == UriRefusal::none);
    if (item.refusal != UriRefusal::none) {
      FUZZ_CHECK(item.account.secretLength == 0);
    } else if (checked++ < 8) {
      checkAccount(item.account, sealed);
    }
  }
}

}  // namespace fuzz
