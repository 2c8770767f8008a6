// The code window behind Enter in the list: the counter's write before an HOTP code is shown.
#include "commands/code_commands.h"

#include "commands/save_error.h"
#include "store/counter_raise.h"
#include "store/entry.h"
#include "ui/code_window.h"

CommandOutcome showEntryCode(HWND owner, int index) {
  if (index < 0 || index >= entryTable.count) return nothingChanged;
  Entry &entry = entryTable.entries[index];
  if (!entry.counterBased) {
    openCodeWindow(owner, entry);
    return nothingChanged;
  }
  // The line says the counter is spent before its code is on the screen: a crash between the
  // two loses one code, never shows one twice.
  uint64_t used = 0;
  const RewriteResult result = raiseCounter(&entry, &used);
  if (result != RewriteResult::ok)
    showSaveError(owner, result);
  else
    openCodeWindow(owner, entry, used);
  // The list shows the line as the file now holds it, ours or the other program's.
  return {true, index};
}
