#include "store/entry_commands.h"

// FIXME: the entry commands land with the entry editor.
void editEntry(HWND, int) {}
void deleteEntry(HWND, int) {}
