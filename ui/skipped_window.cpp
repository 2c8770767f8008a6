// The "Skipped lines" window: one row for each line the loader recorded, then how many more it
// only counted. Nothing to choose in it: Enter, Esc and OK all close it.
#include "ui/skipped_window.h"

namespace {
constexpr size_t rowSize = 160;  // "Line ", ten digits, a 47-character name and the longest reason
static_assert(rowSize <= maxListRowSize);

int rowCount() { return skippedLines.count; }
void rowAt(int index, char *text, size_t size) {
  skippedLineRow(skippedLines.lines[index], text, size);
}
long more() { return static_cast<long>(skippedLines.more); }

const ListWindow skippedRows = {
    .withCancel = false,
    .rowCount = rowCount,
    .row = rowAt,
    .rowSize = rowSize,
    .more = more,
    .moreNote = "",
};
}  // namespace

void openSkippedLinesWindow(HWND window) {
  runListWindow(window, skippedWindowClass, "Skipped lines", 460, 260);
}

MRESULT skippedWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return listWindowProc(window, message, mp1, mp2, skippedRows);
}
