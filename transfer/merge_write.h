#pragma once
// Writing what a merge adds, in one rewrite, and removing the copies it merged whole.
#include "store/rewrite.h"
#include "transfer/merge_list.h"

// Appends a line for every item whose action is add or addAs, in one rewrite: the file gets all
// or none. A secret sealed under the key in force keeps the copy's sealed field byte for byte;
// any other is written as import writes it (sealed under the key in force, or plain when the file
// has none). An addAs item is written under its otherName.
RewriteResult writeMerge(const MergeList &list);

// After writeMerge succeeded: removes each copy whose fate is toRemove, if it is still the file
// that was read, unchanged; its fate becomes removed, keptChanged or keptRemoveFailed.
void removeMergedCopies(MergeList *list);
