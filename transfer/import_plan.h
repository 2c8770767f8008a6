#pragma once
// What an import does with each account it read, and how that reads to the user.
#include <cstddef>

#include "store/entry.h"
#include "transfer/import_list.h"

// Sets each item's action against the table: refused when refusal != none; alreadyPresent when
// an entry of the table, or an item added before it, has the same secret bytes; noRoom when the
// table together with the items added before it already holds maxEntries; else add.
void planImport(ImportList *list, const EntryTable &table);

// "add", "already present: same secret", "refused: <reason>", "no room: the list holds 100 entries"
void importActionText(const ImportItem &item, char *text, size_t size);
