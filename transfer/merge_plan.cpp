// What a merge does with each account of the conflict copies, and with each copy.
#include "transfer/merge_plan.h"

#include <cstdio>
#include <cstring>

#include "store/entry_rules.h"
#include "store/name_text.h"
#include "transfer/import_append.h"

using enum MergeAction;

namespace {
constexpr int maxSuffixNumber = maxEntries + maxMergeCount + 1;  // always one of them is free

// The same codes from the same secret. An HOTP account's counter is no part of it: the copy
// of another device that used some codes holds the same account with its counter moved on.
// The file's counter is kept even when the copy's is higher: the codes that device showed
// can then be shown here again, and the service refuses them as used; a press more moves on.
bool sameAccount(const ImportedAccount &a, const uint8_t *secret, int32_t secretLength,
                 int32_t algorithm, int32_t digits, int32_t interval, bool counterBased) {
  return a.secretLength == secretLength && memcmp(a.secret, secret, size_t(secretLength)) == 0 &&
         a.algorithm == algorithm && a.digits == digits && a.counterBased == counterBased &&
         (counterBased || a.interval == interval);
}

bool sameAsEntry(const ImportedAccount &a, const Entry &e) {
  return sameAccount(a, e.secret, e.secretLength, e.algorithm, e.digits, e.interval,
                     e.counterBased);
}

bool sameAsAccount(const ImportedAccount &a, const ImportedAccount &b) {
  return sameAccount(a, b.secret, b.secretLength, b.algorithm, b.digits, b.interval,
                     b.counterBased);
}

// The name an added item is written under.
const char *writtenName(const MergeItem &item) {
  return item.action == addAs ? item.otherName : item.account.name;
}

// The name of what already holds this account, or nullptr.
const char *presentAs(const MergeList &list, int index, const EntryTable &table,
                      const char *const tableNames[]) {
  const ImportedAccount &account = list.items[index].account;
  for (int i = 0; i < table.count; i++)
    if (sameAsEntry(account, table.entries[i])) return tableNames[i];
  for (int i = 0; i < index; i++) {
    const MergeItem &before = list.items[i];
    if ((before.action == add || before.action == addAs) && sameAsAccount(account, before.account))
      return writtenName(before);
  }
  return nullptr;
}

bool nameTaken(const char *name, const MergeList &list, int index, const EntryTable &table,
               const char *const tableNames[]) {
  for (int i = 0; i < table.count; i++)
    if (strcmp(tableNames[i], name) == 0) return true;
  for (int i = 0; i < index; i++) {
    const MergeItem &before = list.items[i];
    if ((before.action == add || before.action == addAs) && strcmp(writtenName(before), name) == 0)
      return true;
  }
  return false;
}

// "<name> (N)" for the first N from 2 that no name takes, the name cut so that the whole of it
// stays in the line the loader reads.
void freeName(MergeItem *item, const MergeList &list, int index, const EntryTable &table,
              const char *const tableNames[]) {
  const ImportedAccount &account = item->account;
  char options[optionsTextSize];
  formatOptions(optionsOf(account), options, sizeof options);
  const size_t length = strlen(account.name);
  for (int n = 2; n <= maxSuffixNumber; n++) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, " (%d)", n);
    size_t base = length;
    for (;;) {
      snprintf(item->otherName, sizeof item->otherName, "%.*s%s", int(base), account.name, suffix);
      const size_t whole = strlen(item->otherName);
      const size_t kept = importedNameLength(item->otherName, account.secretLength, options);
      if (kept == whole || base == 0) break;
      const size_t excess = whole - kept;
      base = cutLength(account.name, base, excess < base ? base - excess : 0);
    }
    if (!nameTaken(item->otherName, list, index, table, tableNames)) return;
  }
}

void planItem(MergeList *list, int index, const EntryTable &table, const char *const tableNames[],
              int *held) {
  MergeItem &item = list->items[index];
  item.otherName[0] = '\0';
  if (item.refusal != SkipReason::none) {
    item.action = refused;
    return;
  }
  if (const char *name = presentAs(*list, index, table, tableNames)) {
    item.action = alreadyPresent;
    if (strcmp(name, item.account.name) != 0)
      snprintf(item.otherName, sizeof item.otherName, "%s", name);
    return;
  }
  if (*held >= maxEntries) {
    item.action = noRoom;
    return;
  }
  (*held)++;
  item.action = add;
  if (nameTaken(item.account.name, *list, index, table, tableNames)) {
    item.action = addAs;
    freeName(&item, *list, index, table, tableNames);
  }
}

// A copy sealed under another password: true when one of its opened secrets is one the file
// holds, which a wrong password would not give.
bool passwordConfirmed(const MergeList &list, int copy, const EntryTable &table) {
  for (int i = 0; i < list.count; i++) {
    const MergeItem &item = list.items[i];
    if (item.copy != copy || !item.sealed || item.refusal != SkipReason::none) continue;
    for (int e = 0; e < table.count; e++)
      if (item.account.secretLength == table.entries[e].secretLength &&
          memcmp(item.account.secret, table.entries[e].secret, size_t(item.account.secretLength)) ==
              0)
        return true;
  }
  return false;
}

CopyFate plannedFate(const MergeList &list, int copy, const EntryTable &table) {
  const MergeCopy &each = list.copies[copy];
  if (each.read != CopyRead::ok) return CopyFate::keptUnreadable;
  if (each.more > 0) return CopyFate::keptNotAllRead;
  bool noRoomLeft = false;
  for (int i = 0; i < list.count; i++) {
    if (list.items[i].copy != copy) continue;
    if (list.items[i].action == refused) return CopyFate::keptRefused;
    if (list.items[i].action == noRoom) noRoomLeft = true;
  }
  if (noRoomLeft) return CopyFate::keptNoRoom;
  if (each.otherKey && each.sealedLines > 0 && !passwordConfirmed(list, copy, table))
    return CopyFate::keptUnchecked;
  return CopyFate::toRemove;
}
}  // namespace

void planMerge(MergeList *list, const EntryTable &table, const char *const tableNames[]) {
  int held = table.count;
  for (int i = 0; i < list->count; i++) planItem(list, i, table, tableNames, &held);
  for (int c = 0; c < list->copyCount; c++) list->copies[c].fate = plannedFate(*list, c, table);
}

void mergeActionText(const MergeList &list, const MergeItem &item, const char *otherName,
                     char *text, size_t size) {
  const MergeCopy &copy = list.copies[item.copy];
  switch (item.action) {
    case add: snprintf(text, size, "%s", "add"); break;
    case alreadyPresent:
      if (otherName[0] != '\0')
        snprintf(text, size, "already present as %s", otherName);
      else
        snprintf(text, size, "%s", "already present");
      break;
    case addAs: snprintf(text, size, "add as %s", otherName); break;
    case refused:
      if (item.refusal == SkipReason::sealedWithoutKey && copy.otherKey)
        snprintf(text, size, "%s",
                 "refused: sealed under the copy's password, which was not given");
      else
        snprintf(text, size, "refused: %s", skipReasonText(item.refusal));
      break;
    case noRoom: snprintf(text, size, "no room: the list holds %d entries", maxEntries); break;
  }
}

const char *copyFateText(const MergeCopy &copy) {
  switch (copy.fate) {
    case CopyFate::toRemove: return "removed once its accounts are written";
    case CopyFate::removed: return "removed";
    case CopyFate::keptRefused: return "kept: it holds lines that were refused";
    case CopyFate::keptNoRoom: return "kept: the list has no room for all of its accounts";
    case CopyFate::keptNotAllRead: return "kept: it holds more lines than one merge lists";
    case CopyFate::keptUnreadable: return "kept: it could not be read";
    case CopyFate::keptUnchecked:
      return "kept: none of its secrets is one this file holds, so its password could not be "
             "checked; if the accounts added from it show wrong codes, a wrong password was given";
    case CopyFate::keptChanged: return "kept: it changed or went after it was read";
    case CopyFate::keptRemoveFailed: return "kept: it could not be removed";
  }
  return "";
}

bool mergeKeepsCopies(const MergeList &list) {
  for (int c = 0; c < list.copyCount; c++)
    if (list.copies[c].fate != CopyFate::toRemove && list.copies[c].fate != CopyFate::removed)
      return true;
  return false;
}
