#pragma once
// What a merge does with each account of the conflict copies, and with each copy; how that
// reads to the user.
#include <cstddef>

#include "store/entry.h"
#include "transfer/merge_list.h"

// Sets each item's action against the table, whose whole names tableNames gives (readWholeNames
// of store/whole_names.h), in list order:
// - refused: a line the loader would skip (refusal says why);
// - alreadyPresent: an entry, or an account added before it, has the same secret and options,
//   whatever its name (otherName then names it when the name differs): a rename on one machine
//   leaves the old name in the other's copy, and the account is there under the new one;
// - addAs: its name is taken by another secret or options; both are kept, it under the first
//   free "<name> (N)", N from 2, in otherName;
// - noRoom: the table with the accounts added before it already holds maxEntries;
// - add.
// Then each copy's fate: toRemove, or kept and why (CopyFate).
void planMerge(MergeList *list, const EntryTable &table, const char *const tableNames[]);

// "add", "already present", "already present as <name>", "add as <name> (2)",
// "refused: <reason>", "no room: the list holds 100 entries"; otherName is the item's otherName
// as the caller shows it (the window as it is, kavrin-cli with its escapes).
void mergeActionText(const MergeList &list, const MergeItem &item, const char *otherName,
                     char *text, size_t size);

// "removed", "kept: ..." in a user's words; a sentence's end, no full stop.
const char *copyFateText(const MergeCopy &copy);

// True when any copy will be kept after the merge (fate other than toRemove or removed).
bool mergeKeepsCopies(const MergeList &list);
