// The list of entry names, its selection, and the title that reports the last load.
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "commands/entry_commands.h"
#include "commands/file_key.h"
#include "store/load.h"
#include "store/name_text.h"

namespace {
// The frame title for a status text: "KAVRIN", or "KAVRIN - " and the text.
void makeTitle(const char *status, char title[titleSize]) {
  if (status[0] == '\0')
    snprintf(title, titleSize, "KAVRIN");
  else
    snprintf(title, titleSize, "KAVRIN - %s", status);
}
// The name as the list shows it: a name the table holds cut ends in "…", so that it is not
// taken for the whole name. A character split by the cut is left out; a name that is not
// UTF-8 shows as Latin-1, which has no "…", and gets three dots.
void shownName(const Entry &entry, char text[maxNameLength + 4]) {
  const size_t length = strlen(entry.name);
  if (!entry.nameCut) {
    memcpy(text, entry.name, length + 1);
    return;
  }
  const size_t kept = cutLength(entry.name, length, length);
  const bool utf8 = isUtf8(entry.name, kept);
  snprintf(text, maxNameLength + 4, "%.*s%s", int(utf8 ? kept : length), entry.name,
           utf8 ? "\xE2\x80\xA6" : "...");
}
}  // namespace

namespace {
// The entry each row shows: rows are the entries the filter lets through, in file order.
int rowEntries[maxEntries];
int rowCount;

// The row of the entry at index, or of the next shown after it, else the last row; -1 when
// there is no row.
int rowFor(int index) {
  for (int row = 0; row < rowCount; row++)
    if (rowEntries[row] >= index) return row;
  return rowCount - 1;
}
}  // namespace

void refillList(HWND window, int index) {
  WinSendMsg(listWindow, LM_DELETEALL, MPVOID, MPVOID);
  rowCount = 0;
  char name[maxNameLength + 4];
  for (int i = 0; i < entryTable.count; i++) {
    if (filterOn() && !nameMatchesFilter(entryTable.entries[i])) continue;
    rowEntries[rowCount++] = i;
    shownName(entryTable.entries[i], name);
    WinSendMsg(listWindow, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
               MPFROMP(name));
  }
  const int row = rowFor(index);
  if (row >= 0)
    WinSendMsg(listWindow, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)),
               MPFROMSHORT(TRUE));
  if (filterOn()) showFilterLine(rowCount);
  char title[titleSize];
  makeTitle(statusText, title);
  WinSetWindowText(WinQueryWindow(window, QW_PARENT), title);
}

// The list answers 16 bits; widening with the sign turns LIT_NONE into -1.
int selectedIndex() {
  MRESULT answer = WinSendMsg(listWindow, LM_QUERYSELECTION,
                              MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID);
  const int row = static_cast<SHORT>(SHORT1FROMMR(answer));
  return row >= 0 && row < rowCount ? rowEntries[row] : -1;
}

static bool inTable(int index) { return index >= 0 && index < entryTable.count; }

namespace {
// The selected account by its name: the how-manieth of the accounts of that name it is, so
// that the second of two accounts named alike stays the second.
struct SelectedName {
  int index;  // the position, kept when the name is gone
  char name[maxNameLength + 1];
  bool nameCut;
  int sameNamesBefore;
};

bool sameName(const Entry &entry, const SelectedName &selected) {
  return entry.nameCut == selected.nameCut && strcmp(entry.name, selected.name) == 0;
}

SelectedName takeSelection() {
  SelectedName selected{selectedIndex(), "", false, 0};
  if (!inTable(selected.index)) return selected;
  const Entry &entry = entryTable.entries[selected.index];
  memcpy(selected.name, entry.name, sizeof selected.name);
  selected.nameCut = entry.nameCut;
  for (int i = 0; i < selected.index; i++)
    if (sameName(entryTable.entries[i], selected)) selected.sameNamesBefore++;
  return selected;
}

int indexNow(const SelectedName &selected) {
  if (selected.name[0] == '\0') return selected.index;
  int before = 0;
  for (int i = 0; i < entryTable.count; i++) {
    if (!sameName(entryTable.entries[i], selected)) continue;
    if (before++ == selected.sameNamesBefore) return i;
  }
  return selected.index;
}

// A key that no longer belongs to the file would show wrong codes: it follows first, and
// loads the file itself when it had to. The stamp is taken first: a change made while the
// file is read gives one more reload, never a change missed.
void loadAgain(HWND window, bool askAgain) {
  noteLoadedStamp();
  if (followFileKey(window, askAgain) == FileKey::unchanged) loadEntries();
}
}  // namespace

void listLoaded(HWND window, int index) {
  refillList(window, index);
  lookForConflictCopies(window);
}

void reloadList(HWND window, int index) {
  loadAgain(window, true);
  listLoaded(window, index);
}

void reloadKeepingSelection(HWND window) {
  const SelectedName selected = takeSelection();
  loadAgain(window, false);
  listLoaded(window, indexNow(selected));
}

void applyOutcome(HWND window, CommandOutcome outcome) {
  if (outcome.reload)
    reloadList(window, outcome.select);
  else if (outcome.refill)
    refillList(window, outcome.select);
}

void applyOutcomeShowing(HWND window, CommandOutcome outcome) {
  applyOutcome(window, outcome);
  // selectLast and any index past the end mean the last entry, as refillList takes them.
  const int index = outcome.select >= entryTable.count ? entryTable.count - 1 : outcome.select;
  if (!filterOn() || (!outcome.reload && !outcome.refill) || !inTable(index) ||
      nameMatchesFilter(entryTable.entries[index]))
    return;
  clearFilter();
  layoutClient(window);
  refillList(window, index);
}

void modifySelected(HWND window) {
  const int index = selectedIndex();
  if (inTable(index)) applyOutcomeShowing(window, editEntry(window, index));
}

void deleteSelected(HWND window) {
  const int index = selectedIndex();
  if (inTable(index)) applyOutcome(window, deleteEntry(window, index));
}
