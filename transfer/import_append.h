#pragma once
// Writing the accounts an import adds: one entry line each, all in one rewrite.
#include <cstddef>

#include "store/rewrite.h"
#include "transfer/import_list.h"

// How much of an imported name an entry line keeps: the whole name unless the line, with its
// options text (formatOptions) and its secret sealed, would pass what the loader reads; then it
// is cut at a character and loses the blanks at its end. Sealed, because a password change
// seals the secret in place and must not push the options out of the loader's view.
size_t importedNameLength(const char *name, int secretLength, const char *options);

// The entry line for an account (formatEntryLine), the secret sealed when
// keyState.encryptionEnabled, the options as the editor writes them (formatOptions), the name as
// importedNameLength keeps it. ok, or noRandomSource when sealing found no random
// bytes, lineTooLong when it would not fit size.
RewriteResult importedEntryLine(const ImportedAccount &account, char *line, size_t size);

// Appends the lines of every item whose action is add, in one rewrite: the file gets all or none.
RewriteResult appendImported(const ImportList &list);
