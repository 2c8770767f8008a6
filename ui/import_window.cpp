// The import window: a row for each account found, OK to add those marked "add", Cancel to
// add none. Nothing is written here; the command does that once OK was chosen.
#include "ui/import_window.h"

#include <cstdio>

#include "transfer/import_plan.h"

namespace {
constexpr size_t rowSize = 200;  // a 47-byte name, the place and the longest reason
static_assert(rowSize <= maxListRowSize);
constexpr LONG windowWidth = 520, windowHeight = 300;

const ImportList *shownList;  // the list while the window is up

int rowCount() { return shownList->count; }
void rowAt(int index, char *text, size_t size) {
  importRow(shownList->items[index], index, text, size);
}
long more() { return static_cast<long>(shownList->more); }

const ListWindow importRows = {
    .withCancel = true,
    .rowCount = rowCount,
    .row = rowAt,
    .rowSize = rowSize,
    .more = more,
    .moreNote = ", not read: import them in smaller groups",
};
}  // namespace

void importRow(const ImportItem &item, int index, char *row, size_t size) {
  char action[rowSize];
  importActionText(item, action, sizeof action);
  if (item.account.name[0] != '\0')
    snprintf(row, size, "%s: %s", item.account.name, action);
  else
    snprintf(row, size, "Account %d: %s", index + 1, action);
}

bool runImportWindow(HWND window, const ImportList &list) {
  shownList = &list;
  const bool chosen =
      runListWindow(window, importWindowClass, "Import accounts", windowWidth, windowHeight);
  shownList = nullptr;
  return chosen;
}

MRESULT importWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return listWindowProc(window, message, mp1, mp2, importRows);
}
