#pragma once
// What the commands of kavrin-cli share: the parsed command line, the exit statuses, the
// entry file with its master key, and what is read from the user.
#include <cstddef>
#include <cstdint>

#include "store/entry_line.h"
#include "store/entry_rules.h"
#include "store/rewrite.h"

// What a script sees: 0 done, 1 the file could not be read or written, 2 bad usage or no match.
enum ExitStatus : int { exitOk = 0, exitFailed = 1, exitUsage = 2 };

// The options, one bit each; those with a value keep it in Request::values.
enum OptionBit : uint32_t {
  optFile = 1u << 0,
  optPasswordStdin = 1u << 1,
  optHelp = 1u << 2,
  optVersion = 1u << 3,
  optLong = 1u << 4,
  optVerbose = 1u << 5,
  optRemaining = 1u << 6,
  optAt = 1u << 7,
  optWaitIfBelow = 1u << 8,
  optName = 1u << 9,
  optAlgorithm = 1u << 10,
  optDigits = 1u << 11,
  optInterval = 1u << 12,  // --period, as links name it
  optYes = 1u << 13,
  optOutput = 1u << 14,
  optDryRun = 1u << 15,
  optFormat = 1u << 16,
  optEncrypt = 1u << 17,
  optNext = 1u << 18,
  optCounter = 1u << 19,  // add: an HOTP account, from this counter
};
constexpr uint32_t globalOptions = optFile | optPasswordStdin | optHelp;
enum OptionValue : int {
  valueFile, valueAt, valueWaitIfBelow, valueName, valueAlgorithm, valueDigits, valueInterval,
  valueOutput, valueFormat, valueCounter, valueCount
};

constexpr int maxOperands = 32;  // merge's copies, as many as a merge takes
struct Request {
  const char *command;  // nullptr when none was given
  const char *operands[maxOperands];
  int operandCount;
  uint32_t options;  // OptionBit
  const char *values[valueCount];
  char *const *arguments;  // the whole command line, for the program that runs import and export
};

// How a command's first operand names an entry. A command that changes or deletes takes the
// name itself, never a prefix that a typo or a new entry could turn into another account.
enum NameMatch : int {
  noName,        // the operands name no entry
  exactName,     // the whole name, or the name as kavrin-cli prints it
  nameOrPrefix,  // the same, else the table's name, else one name that starts with it, case apart
};

struct Command {
  const char *name;
  int (*run)(const Request &request);
  uint32_t options;  // allowed besides globalOptions
  int minOperands, maxOperands;
  NameMatch match;  // an empty name is bad usage for every command that takes one
  const char *usage;  // what follows "kavrin-cli [-f FILE] "
  const char *help;   // the lines under the usage
};
extern const Command commands[];
extern const int commandCount;

// Reads argv into request; exitOk, or exitUsage after saying what is wrong.
int parseCommandLine(int argc, char **argv, Request *request);
const Command *findCommand(const char *name);
void printUsage(const Command *command);  // the program's usage, or the command's
void printVersion();

// "kavrin-cli: " and the text on standard error.
void complain(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The commands.
int runList(const Request &request);
int runCode(const Request &request);
int runAdd(const Request &request);
int runRemove(const Request &request);
int runRename(const Request &request);
// In kavrin-cli these two run kavrin-cli-formats with the same command line; that program
// holds the backup formats, whose JSON and ciphers would slow every start of kavrin-cli.
int runExport(const Request &request);
int runImport(const Request &request);
int runPasswd(const Request &request);
int runConflicts(const Request &request);
int runMerge(const Request &request);

// The entry file: -f, else KAVRIN_FILE, else totp.txt. exitUsage when the path is too long.
int chooseDataFile(const Request &request);

enum KeyNeed : int {
  keyForLines,    // names and lines only: a sealed secret counts by its form, nothing is opened
  keyForSecrets,  // codes, links and new sealed secrets: the master password is asked
};
// Finds the header, derives the key as need asks, loads the table and reads the whole names of
// the entries whose names it cut. A missing file is an empty table unless mustExist. exitOk, or
// a status after the message.
int openEntries(const Request &request, KeyNeed need, bool mustExist);

// Wipes the table and the key state; every command ends with it.
void forgetSecrets();

// The index of the one entry that name names as match allows, trying each way in the order of
// NameMatch; exitUsage after the message (the candidates listed) when none or several.
int findEntry(const char *name, NameMatch match, int *index);

// The whole names of the entries whose names the table holds cut, read from the file as the
// loader read it; exitOk, or exitFailed after the message when the file changed meanwhile.
int readWholeNames();
// The whole name of entry index of the table.
const char *wholeName(int index);

// Every byte of a line of the file, escaped, in the most room that takes.
constexpr size_t printableSize = 4 * loaderLineLimit + 1;
// A name (or any text from the file or the user) as kavrin-cli prints it: a character that
// could hide, reorder or forge what a terminal shows (a C0 or C1 control, DEL, a bidirectional
// control, a byte that is not UTF-8) becomes an escape, "\x1b" for a byte or an ASCII control,
// "\u202e" for any other; the rest stays as it is. Cut at a whole character when it does not
// fit. Returns text.
const char *printable(const char *name, char text[printableSize]);

// exitOk for ok; otherwise its message (cliRewriteText) and exitFailed.
int reportRewrite(RewriteResult result);

// exitOk for none; otherwise its message (cliFaultText) and exitUsage.
int reportFault(EntryFault fault);

// A new or renamed entry's name, its blanks at both ends removed in place; exitUsage after the
// message when it may not be used.
int checkNewName(char *name);

// One line read with the terminal's echo off when there is one (prompt shown there), else from
// standard input as it comes. The line end is dropped; false when nothing was read or the line
// does not fit. The caller wipes text.
bool readSecretLine(const Request &request, const char *prompt, char *text, size_t size);

constexpr size_t passwordSize = 64;  // 63 characters, as the window's field holds
constexpr size_t secretLineSize = 256;
constexpr size_t backupPasswordSize = 256;  // a phone app's backup password may be long

// What is typed at the prompts, in one static block, so that main can keep its pages out of
// core files and swap; each user wipes its buffer when done with it.
struct TypedSecrets {
  char password[passwordSize];
  char repeat[passwordSize];        // a new password typed the second time
  char secretLine[secretLineSize];  // add's base32 secret
  char backupPassword[backupPasswordSize];  // the password of a backup read or written
  char backupRepeat[backupPasswordSize];    // a new backup password typed the second time
};
extern TypedSecrets typedSecrets;
// The accounts of the conflict copies that merge reads: global for its size; it holds secrets,
// so it is guarded with typedSecrets, and wiped after use.
struct MergeList;
extern MergeList mergeList;
// A password from the terminal (echo off) or, with --password-stdin, from standard input.
// exitOk, or a status after the message (no terminal, too long, nothing read).
int readPassword(const Request &request, const char *prompt, char password[passwordSize]);
// The same for a conflict copy's password, prompt naming the copy.
int readCopyPassword(const Request &request, const char *prompt, char password[passwordSize]);
// The same for a backup's password, into text of backupPasswordSize bytes.
int readBackupPassword(const Request &request, const char *prompt,
                       char text[backupPasswordSize]);

// True when standard input (or output) is a terminal.
bool inputIsTerminal();
bool outputIsTerminal();
// True when standard output is a regular file that its group or others may read.
bool outputIsSharedFile();
