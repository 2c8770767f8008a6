#pragma once
// Reading a conflict copy's lines into a merge list, with the loader's own line reader: an
// account for each line the loader would take, a refused row for each it would skip.
#include <cstddef>

#include "transfer/merge_list.h"

// Empties list, its secrets wiped.
void clearMergeList(MergeList *list);

// Adds the copy at path to list and looks at it: its header, how many sealed lines it holds,
// and whether its own password is needed (otherKey and sealedLines > 0). The copy's index, or
// -1 when list holds maxConflictCopies already. Its read is ok unless it could not be looked at.
int inspectMergeCopy(MergeList *list, const char *path);

// True when the copy's password must be asked before readMergeCopy.
bool mergeCopyNeedsPassword(const MergeCopy &copy);

// Reads the lines of copy index into items, its sealed secrets opened with the key in force
// (same header) or with the key of password under the copy's own header (length bytes; nullptr
// when not given: its sealed lines are then refused, never written). ok, or why not: nothing
// of it is listed then.
CopyRead readMergeCopy(MergeList *list, int index, const char *password, size_t length);

// The words for a read that failed ("it was removed meanwhile", ...); empty for ok.
const char *copyReadText(CopyRead read);
