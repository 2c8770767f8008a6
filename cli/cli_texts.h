#pragma once
// kavrin-cli's own words for the results of the core, one table each: a terminal has no F5 to
// press and no title to cut a path for, and a script's user reads the whole path.
#include <cstddef>

#include "store/entry_rules.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "transfer/import_list.h"

// Why the entry file at path could not be loaded; empty for ok and linesSkipped, which are no
// failures (list reports the skipped lines itself).
void cliLoadText(LoadResult result, const char *path, char *text, size_t size);

// A rewrite's result: kavrin-cli's own words where the window's would mislead in a terminal,
// else the window's (rewriteResultText).
void cliRewriteText(RewriteResult result, char *text, size_t size);

// What is wrong with a typed entry's name, secret or options; empty for none.
const char *cliFaultText(EntryFault fault);

// Messages of the commands, each in one place.
extern const char noTerminalForMasterText[];  // a master password and no terminal
extern const char noTerminalForBackupText[];  // a backup's password and no terminal
extern const char enterPasswordText[];        // an empty new password
extern const char entriesDifferText[];        // a new password typed twice, differently
extern const char sharedOutputText[];         // secrets refused into a file others can read
extern const char linksOnTerminalText[];      // links printed on a terminal
extern const char vaultOnTerminalText[];      // a plain vault printed on a terminal
extern const char linksNotWrittenText[];
extern const char vaultNotMadeText[];         // writeAegisVault failed
extern const char vaultNotWrittenText[];
extern const char formatValueText[];          // --format given something else
extern const char encryptNeedsAegisText[];
extern const char importNeedsFileText[];      // import ""
extern const char formatsProgramMissingText[];  // kavrin-cli-formats not found: path, reason
extern const char backupPasswordPrompt[];
extern const char noTerminalForCopyText[];    // a conflict copy's password and no terminal
extern const char copyPasswordPrompt[];       // "Password of %s: ", the copy's name
extern const char notAConflictCopyText[];     // merge COPY: %s the copy, %s the entry file
extern const char noConflictCopiesText[];     // merge without copies: %s the entry file
extern const char foreignCopiesText[];        // %d copies of another user, not taken
extern const char moreCopiesText[];           // %d copies beyond the list, not taken
extern const char conflictSearchText[];       // %s the folder's failure
extern const char counterClockText[];  // code NAME with a clock's option: %s the name, %s it
extern const char newBackupPasswordPrompt[];
extern const char repeatBackupPasswordPrompt[];

// One row of an import as the window's import list words it: "name: action", or
// "Account N: action" (index counted from 0) for an account without a name. shownName is the
// name as kavrin-cli prints it.
void cliImportRow(const ImportItem &item, int index, const char *shownName, char *text,
                  size_t size);
// Accounts beyond what one import lists.
void cliMoreAccountsText(long more, char *text, size_t size);
