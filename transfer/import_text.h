#pragma once
// A pasted text of links, one a line, read into the list of an import.
#include <cstddef>

#include "transfer/import_list.h"

// Reads text that holds one URI or several, one a line (CR LF or LF; blank lines and blanks
// around a line skipped), each an otpauth:// or otpauth-migration:// URI; a line that is
// neither is one refused item. Items in order, action still unset.
void readImportText(const char *text, size_t length, ImportList *list);
