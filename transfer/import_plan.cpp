// What an import does with each account it read, and how that reads to the user.
#include <cstdio>
#include <cstring>

#include "transfer/import_plan.h"
#include "transfer/uri_refusal.h"

using enum ImportAction;

namespace {
// The lengths are compared first, so memcmp reads only bytes both secrets have.
bool sameSecret(const uint8_t *a, int32_t aLength, const uint8_t *b, int32_t bLength) {
  return aLength == bLength && memcmp(a, b, size_t(aLength)) == 0;
}

bool inTable(const ImportedAccount &account, const EntryTable &table) {
  for (int i = 0; i < table.count; i++)
    if (sameSecret(account.secret, account.secretLength, table.entries[i].secret,
                   table.entries[i].secretLength))
      return true;
  return false;
}

// Looks only at items already marked add, so planImport must have set the action of every item
// before index. A repeat of an account that got noRoom is not found here and gets noRoom too.
bool addedBefore(const ImportList &list, int index) {
  const ImportedAccount &account = list.items[index].account;
  for (int i = 0; i < index; i++)
    if (list.items[i].action == add &&
        sameSecret(account.secret, account.secretLength, list.items[i].account.secret,
                   list.items[i].account.secretLength))
      return true;
  return false;
}
}  // namespace

void planImport(ImportList *list, const EntryTable &table) {
  // Entries in the table plus items marked add so far: with 98 entries and three new accounts, the
  // first two are added and the third finds held at 100, so noRoom.
  int held = table.count;
  for (int i = 0; i < list->count; i++) {
    ImportItem &item = list->items[i];
    // Tested first because a refused item's account holds nothing meaningful to compare.
    if (item.refusal != UriRefusal::none)
      item.action = refused;
    else if (inTable(item.account, table) || addedBefore(*list, i))
      item.action = alreadyPresent;
    else if (held >= maxEntries)
      item.action = noRoom;
    else {
      item.action = add;
      held++;
    }
  }
}

void importActionText(const ImportItem &item, char *text, size_t size) {
  switch (item.action) {
    case add: snprintf(text, size, "%s", "add"); break;
    case alreadyPresent: snprintf(text, size, "%s", "already present: same secret"); break;
    case refused: snprintf(text, size, "refused: %s", uriRefusalText(item.refusal)); break;
    case noRoom: snprintf(text, size, "no room: the list holds %d entries", maxEntries); break;
  }
}
