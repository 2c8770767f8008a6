// kavrin-cli's words for load results, rewrite results and the faults of typed fields.
#include "cli/cli_texts.h"

#include <cstdio>

#include "store/data_file.h"
#include "transfer/import_plan.h"

namespace {
// Where the window's words would send the user to a key or a title the terminal lacks.
const struct {
  // Rows here win over the shared wording: cliRewriteText searches this table first and passes on
  // a result that has no row.
  RewriteResult result;
  const char *text;
} ownRewriteTexts[] = {
    {RewriteResult::fileChanged, "The file was changed by another program. Run the command again."},
};

// Rows are found by their fault, so their order is free. The row for none has an empty text and
// counts toward the total asserted below.
const struct {
  EntryFault fault;
  const char *text;
} faultTexts[] = {
    {EntryFault::none, ""},
    {EntryFault::nameMissing, "Please enter a name."},
    {EntryFault::nameCharacter,
     "A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.)."},
    {EntryFault::nameTooLong, "A name may hold at most 47 characters."},
    {EntryFault::secretNotBase32, "The secret is not valid base32 (letters A-Z and digits 2-7)."},
    {EntryFault::algorithmUnknown, "The algorithm must be SHA1, SHA256, SHA512 or STEAM."},
    {EntryFault::digitsOutOfRange, "The number of digits must be 6, 7 or 8."},
    {EntryFault::intervalOutOfRange, "The interval must be 1 to 86400 seconds."},
    {EntryFault::steamFixed, steamFixedText},
    {EntryFault::counterOutOfRange, counterOutOfRangeText},
    {EntryFault::steamCounter, steamCounterText},
    // The window's text names its field; here the option.
    {EntryFault::counterInterval, "An account with a counter has no step: leave out --period."},
};
// This compares the number of rows only, not which faults they name, so a new fault needs a row of
// its own; a fault without one would get the empty text from cliFaultText.
static_assert(sizeof faultTexts / sizeof faultTexts[0] == size_t(entryFaultCount),
              "a text for every fault");
// The limits stand as plain digits in the texts above, so changing one of these constants stops
// the build until the wording is changed too.
static_assert(maxNameLength == 47 && minDigits == 6 && maxDigits == 8 && minInterval == 1 &&
                  maxInterval == 86400,
              "the texts name the limits");
}  // namespace

// Writes the message for a failed load into text, cut to size if the path is long. ok and
// linesSkipped leave an empty string, so an empty text means that the table was loaded. There is
// no default case: a result without a text of its own ends at the general line after the switch.
void cliLoadText(LoadResult result, const char *path, char *text, size_t size) {
  switch (result) {
    case LoadResult::ok:
    case LoadResult::linesSkipped: snprintf(text, size, "%s", ""); return;
    case LoadResult::untrustedLink:
      snprintf(text, size, "Cannot open %s: another user's link", path);
      return;
    // The limit shown is one less than the buffer size, since the last byte holds the terminator.
    case LoadResult::pathTooLong:
      snprintf(text, size, "Cannot open %s: the path is longer than %d characters.", path,
               dataFilePathSize - 1);
      return;
    case LoadResult::passwordNotGiven:
      snprintf(text, size, "%s",
               "The file's password was changed by another program. Run the command again to "
               "give it.");
      return;
    // These three leave the switch for the shared last line, which gives the path but not the
    // cause.
    case LoadResult::fileMissing:
    case LoadResult::notRegularFile:
    case LoadResult::unreadable: break;
  }
  snprintf(text, size, "Cannot open %s", path);
}

void cliRewriteText(RewriteResult result, char *text, size_t size) {
  for (const auto &own : ownRewriteTexts)
    if (own.result == result) {
      snprintf(text, size, "%s", own.text);
      return;
    }
  // No row matched, so the shared wording fills the same buffer.
  rewriteResultText(result, text, size);
}

// Returns a pointer to constant text that lives as long as the program: the caller neither frees
// nor changes it. A fault without a row gives an empty string, never nullptr.
const char *cliFaultText(EntryFault fault) {
  for (const auto &each : faultTexts)
    if (each.fault == fault) return each.text;
  return "";
}

// A const array at namespace scope is private to its file unless an extern declaration comes
// before it, so a text added here for use elsewhere needs one too.
const char noTerminalForMasterText[] =
    "a master password is needed and there is no terminal to ask it on; give it on standard "
    "input with --password-stdin";
const char noTerminalForBackupText[] =
    "the password of the backup is needed and there is no terminal to ask it on; give it on "
    "standard input with --password-stdin, after the master password when the file has one";
const char enterPasswordText[] = "Please enter a password.";
const char entriesDifferText[] = "The two entries are different.";
const char sharedOutputText[] =
    "standard output is a file that others can read; nothing was exported. Give -o FILE "
    "instead, which writes a file that only you can read";
const char linksOnTerminalText[] =
    "warning: these links hold the secrets in clear; redirect them into a file kept safe";
const char vaultOnTerminalText[] =
    "warning: this vault holds the secrets in clear; redirect it into a file kept safe, or "
    "give --encrypt";
const char linksNotWrittenText[] = "Could not write the links.";
const char vaultNotMadeText[] =
    "The vault could not be made: no random bytes, or the cipher library could not be "
    "loaded. Nothing was exported.";
const char vaultNotWrittenText[] = "Could not write the vault.";
const char formatValueText[] = "--format takes links or aegis";
const char encryptNeedsAegisText[] = "--encrypt needs --format aegis";
// Takes two strings, in this order: the program, then the reason it cannot be started.
const char formatsProgramMissingText[] =
    "import and export are done by %s, which cannot be started: %s (it is looked for where "
    "the build and the package put it, from kavrin-cli's own place)";
const char importNeedsFileText[] = "import needs the name of a backup file, not an empty one";
const char backupPasswordPrompt[] = "Password of the backup: ";
const char noTerminalForCopyText[] =
    "the password of a conflict copy sealed under another password is needed and there is no "
    "terminal to ask it on; give it on standard input with --password-stdin, after the master "
    "password";
// Unlike the prompts for the backup's password, this one is a format: the copy's name must be
// filled in before it is shown.
const char copyPasswordPrompt[] = "Password of %s: ";
// Takes the rejected file first, then the entry file it was compared with.
const char notAConflictCopyText[] = "%s is not a conflict copy of %s";
const char noConflictCopiesText[] = "no conflict copies of %s";
const char foreignCopiesText[] =
    "%d conflict copies belong to another user and are not taken (someone may have put them "
    "there)";
const char moreCopiesText[] = "%d more conflict copies were not taken: merge these first";
const char conflictSearchText[] = "the conflict copies could not be looked for: %s";
// Takes the account's name, then the option it does not accept.
const char counterClockText[] =
    "%s is an HOTP account: its codes follow its counter, not the clock, so it takes no %s";
const char newBackupPasswordPrompt[] = "New password of the backup: ";
const char repeatBackupPasswordPrompt[] = "Repeat the password of the backup: ";

// Builds one line of the import's report. shownName is printed as it comes, so the caller must
// already have made it fit for a terminal; it may be empty but not nullptr. An account without a
// name is told by its place, counted from 1: index 2 gives "Account 3: " and the action.
void cliImportRow(const ImportItem &item, int index, const char *shownName, char *text,
                  size_t size) {
  char action[160];
  importActionText(item, action, sizeof action);
  if (shownName[0] != '\0')
    snprintf(text, size, "%s: %s", shownName, action);
  else
    snprintf(text, size, "Account %d: %s", index + 1, action);
}

// Needs at most 80 bytes with a 64-bit long: 20 for the number, 59 for the words and the
// terminator. The 120 bytes that reportImport passes therefore hold any count.
void cliMoreAccountsText(long more, char *text, size_t size) {
  snprintf(text, size, "%ld more accounts were not read: import them in smaller groups", more);
}
