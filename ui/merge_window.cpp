// The merge window: the rows of a planned merge list, a copy's row before its accounts when
// there are several copies or it could not be read, so that the user sees where each comes from.
#include "ui/merge_window.h"

#include <cstdio>
#include <cstring>

#include "transfer/merge_plan.h"
#include "transfer/merge_read.h"

namespace {
constexpr size_t rowSize = maxListRowSize;  // names and copy names are long: what fits is shown
constexpr LONG windowWidth = 560, windowHeight = 320;

// A row: a copy's (item -1) or an account's.
struct MergeRow {
  int16_t copy;
  int16_t item;
};
constexpr int maxMergeRows = maxMergeCount + maxConflictCopies;

const MergeList *shownList;  // the list while the window is up
MergeRow rows[maxMergeRows];
int rowTotal;

int rowCount() { return rowTotal; }

void copyRow(const MergeCopy &copy, char *text, size_t size) {
  if (copy.read == CopyRead::ok)
    snprintf(text, size, "Copy %s:", copyNameOf(copy.path));
  else
    snprintf(text, size, "Copy %s: not read: %s", copyNameOf(copy.path), copyReadText(copy.read));
}

void itemRow(const MergeItem &item, char *text, size_t size) {
  char action[rowSize];
  mergeActionText(*shownList, item, item.otherName, action, sizeof action);
  if (item.account.name[0] != '\0')
    snprintf(text, size, "%s: %s", item.account.name, action);
  else
    snprintf(text, size, "Line %ld: %s", long(item.lineNumber), action);
}

void rowAt(int index, char *text, size_t size) {
  const MergeRow &row = rows[index];
  if (row.item < 0)
    copyRow(shownList->copies[row.copy], text, size);
  else
    itemRow(shownList->items[row.item], text, size);
}

long more() {
  long lines = 0;
  for (int c = 0; c < shownList->copyCount; c++) lines += shownList->copies[c].more;
  return lines;
}

const ListWindow mergeRows = {
    .withCancel = true,
    .rowCount = rowCount,
    .row = rowAt,
    .rowSize = rowSize,
    .more = more,
    .moreNote = " lines, not read: their copy is kept",
};

void layOutRows(const MergeList &list) {
  rowTotal = 0;
  for (int c = 0; c < list.copyCount; c++) {
    if (list.copyCount > 1 || list.copies[c].read != CopyRead::ok)
      rows[rowTotal++] = {int16_t(c), -1};
    for (int i = 0; i < list.count; i++)
      if (list.items[i].copy == c) rows[rowTotal++] = {int16_t(c), int16_t(i)};
  }
}
}  // namespace

const char *copyNameOf(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool runMergeWindow(HWND window, const MergeList &list) {
  shownList = &list;
  layOutRows(list);
  const bool chosen =
      runListWindow(window, mergeWindowClass, "Merge sync conflicts", windowWidth, windowHeight);
  shownList = nullptr;
  rowTotal = 0;
  return chosen;
}

MRESULT mergeWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return listWindowProc(window, message, mp1, mp2, mergeRows);
}
