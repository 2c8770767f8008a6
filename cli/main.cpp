// kavrin-cli: the accounts of the entry file from a terminal and from scripts, over the same
// loader, rewrites and master key as the window program.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "store/conflict_copies.h"
#include "store/entry.h"
#include "transfer/merge_list.h"
#include "vault/memory_guard.h"

// Turns a command line into one run of a command and its exit status. One table ties each
// command's name to its handler, the options and operand counts it takes, and its help, so lookup,
// usage text and dispatch all draw on the same rows. Control passes through main in a fixed order:
// memory guard, parsing, help or version, choice of the entry file, the handler, and last the
// clearing of secrets. Handlers share the typedSecrets buffers defined here and report back only
// through the status they return.
TypedSecrets typedSecrets;

// A row holds the name, the handler, the options accepted, the fewest and most operands, how NAME
// is matched, the usage line and the help. For example, "add" has 0 and 1 because its --name form
// needs no URI, "rename" has 2 and 2, and "merge" has 0 because no operand means every copy found.
// Row order is the order of the general help. Each help text must end in a newline, since nothing
// is printed after it.
const Command commands[] = {
    {"list", runList, optLong | optVerbose, 0, 0, noName, "list [--long] [--verbose]",
     "Prints the names, whole, one a line, in file order; a control character, a bidirectional\n"
     "control or a byte that is not UTF-8 shows as an escape (\\x1b, \\u202e). --long adds the\n"
     "algorithm (STEAM for a Steam account), the digits and the step, separated by tabs; an\n"
     "HOTP account has hotp=N, the counter of its next code, in the step's place. Skipped\n"
     "lines are counted on standard error; --verbose lists them with their line numbers and\n"
     "reasons.\n"},
    {"code", runCode, optRemaining | optAt | optWaitIfBelow | optNext, 1, 1, nameOrPrefix,
     "code [--remaining] [--at UNIX-TIME] [--wait-if-below S | --next] NAME",
     "Prints the current code of the entry named NAME, or else of the one entry whose name\n"
     "starts with NAME (case apart). --remaining adds the seconds left in the step; --at\n"
     "computes the code for another time; --wait-if-below waits for the next step when fewer\n"
     "than S seconds remain. --next prints the code of the step after the current one (or\n"
     "after --at's) at once, and --remaining then adds the seconds until that step begins.\n"
     "An HOTP account's code is that of its counter, which is raised in the file first, so\n"
     "that no code is printed twice; --remaining then adds \"counter N\", the counter used.\n"
     "It takes no --at, --next or --wait-if-below.\n"},
    {"add", runAdd, optName | optAlgorithm | optDigits | optInterval | optCounter, 0, 1, noName,
     "add URI | add - | add --name NAME [--algorithm A] [--digits D] [--period P | --counter N]",
     "Adds the accounts of an otpauth:// or otpauth-migration:// URI (\"-\" reads URIs from\n"
     "standard input, one a line, so that no secret shows in the process list), or a new\n"
     "entry whose base32 secret is read from standard input (the terminal's echo off).\n"
     "--algorithm SHA1, SHA256, SHA512 or STEAM (a Steam account: 5 characters, 30 s);\n"
     "--counter N makes an HOTP account whose next code is that of counter N.\n"},
    {"remove", runRemove, optYes, 1, 1, exactName, "remove [--yes] NAME",
     "Removes the entry named NAME exactly (no prefix), after a question on the terminal;\n"
     "--yes answers it for scripts.\n"},
    {"rename", runRename, 0, 2, 2, exactName, "rename NAME NEW",
     "Gives the entry named NAME exactly (no prefix) a new name; its secret and options stay\n"
     "in the file byte for byte.\n"},
    {"import", runImport, optDryRun, 1, 1, noName, "import [--dry-run] FILE",
     "Adds the accounts of a backup: an Aegis vault, a 2FAS, andOTP or Bitwarden backup, or a\n"
     "list of otpauth:// links, told by its content. An encrypted backup's password is asked\n"
     "on the terminal, or read from standard input after the master password with\n"
     "--password-stdin. Prints one row per account: add, already present or refused, with\n"
     "the reason. --dry-run prints the rows and writes nothing. Status 1 when any account was\n"
     "refused or the backup could not be read or opened.\n"},
    {"export", runExport, optOutput | optFormat | optEncrypt, 0, 0, noName,
     "export [--format links|aegis [--encrypt]] [-o FILE]",
     "Prints every entry's otpauth:// URI, one a line, or with --format aegis an Aegis vault,\n"
     "which phone apps import; --encrypt seals the vault under a new password, asked twice on\n"
     "the terminal (once on standard input, after the master password, with\n"
     "--password-stdin). Links and a plain vault hold the secrets in clear: -o FILE writes a\n"
     "new file that only you can read, put in FILE's place once whole. Into a file that\n"
     "others can read (as \"> FILE\" makes one) nothing of them is printed.\n"},
    {"conflicts", runConflicts, 0, 0, 0, noName, "conflicts",
     "Prints the sync conflict copies of the entry file that Syncthing, Nextcloud or Dropbox\n"
     "left in its folder, one path a line, with the folder as -f gives it; nothing when there\n"
     "are none.\n"},
    {"merge", runMerge, optDryRun, 0, maxConflictCopies, noName, "merge [--dry-run] [COPY...]",
     "Adds the accounts of every conflict copy, or of the copies named, to the entry file in\n"
     "one rewrite, then removes each copy merged whole. Prints one row per account: add,\n"
     "already present, add as NAME (2) (same name, another secret or options: both kept) or\n"
     "refused, with the reason; with several copies, each copy's rows follow a line\n"
     "\"# COPY\". A copy sealed under another password asks for that password (with\n"
     "--password-stdin, one line per such copy after the master password). A merge never\n"
     "deletes an account. --dry-run prints the rows and writes nothing. Status 1 when a\n"
     "copy could not be read or is kept (a line refused; the reason on standard error).\n"},
    {"passwd", runPasswd, 0, 0, 0, noName, "passwd",
     "Sets or changes the master password and seals every secret anew. With a password in\n"
     "force it is asked twice, then the new one twice.\n"},
};
// Derived from the table, so a new row needs no second edit: the ten rows here give 10.
const int commandCount = int(sizeof commands / sizeof commands[0]);

// A linear search for the exact name, case included, so "List" or "ren" finds nothing and gives
// nullptr. The name must not be null, as strcmp reads it at once. The pointer returned leads into
// the static table and stays valid for the whole run.
const Command *findCommand(const char *name) {
  for (const Command &command : commands)
    if (strcmp(command.name, name) == 0) return &command;
  return nullptr;
}

void printVersion() { printf("kavrin-cli %s\n", KAVRIN_VERSION); }

// Writes to standard output, for one command or, when the pointer is null, for the whole program
// with one usage line per table row.
void printUsage(const Command *command) {
  if (command != nullptr) {
    printf("Usage: kavrin-cli [-f FILE] [--password-stdin] %s\n\n%s", command->usage,
           command->help);
    return;
  }
  printf("Usage: kavrin-cli [-f FILE] [--password-stdin] COMMAND [OPTIONS] [ARGUMENTS]\n\n"
         "Commands:\n");
  for (const Command &each : commands) printf("  %s\n", each.usage);
  // This text is itself the printf format, unlike a command's help, which is passed as an
  // argument: a per cent sign added here would have to be doubled.
  printf("\n"
         "  -f FILE           the entry file (else $KAVRIN_FILE, else totp.txt here)\n"
         "  --password-stdin  read the master password from standard input, not the terminal\n"
         "  --help            this text; COMMAND --help for one command\n"
         "  --version         the program's version\n\n"
         "Exit status: 0 done, 1 the file could not be read or written (for import: an account\n"
         "refused, or the backup not read or opened; for merge: a conflict copy not read or\n"
         "kept), 2 bad usage or no match.\n");
}

// Every path returns a status to the shell, and only the last one runs a handler. Handlers must
// return rather than call exit, or the clearing of secrets at the end is skipped.
int main(int argc, char **argv) {
  // Before any secret is read; what it cannot do leaves the program working as it did.
  const SecretRegion secrets[] = {{&typedSecrets, sizeof typedSecrets},
                                  {&entryTable, sizeof entryTable},
                                  {&mergeList, sizeof mergeList}};
  // The count must match the array above; a region added there without raising it would not be
  // guarded. All three objects are globals, so their addresses hold until the program ends.
  guardSecretMemory(secrets, 3);
  Request request{};
  int status = parseCommandLine(argc, argv, &request);
  if (status != exitOk) return status;
  // Null stands both for no command and for a name not in the table; the test keeps a null name
  // away from strcmp.
  const Command *command = request.command ? findCommand(request.command) : nullptr;
  // Tested before the missing command below, so a bare --help prints the general text with status
  // 0 instead of 2. With --version given as well, help wins.
  if ((request.options & optHelp) != 0) {
    printUsage(command);
    return exitOk;
  }
  if ((request.options & optVersion) != 0) {
    printVersion();
    return exitOk;
  }
  if (command == nullptr) {
    printUsage(nullptr);
    return exitUsage;
  }
  // The handlers work on the chosen path without receiving it, so it must be settled before any of
  // them runs; a failure here skips the handler and becomes the exit status.
  status = chooseDataFile(request);
  if (status == exitOk) status = command->run(request);
  // Reached whether the handler succeeded, failed or never ran. It must follow the handler, which
  // still needs the secrets, and the status is kept in a variable so that clearing comes before
  // the return.
  forgetSecrets();
  return status;
}
