// The options of the window program, read before anything needs a display.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr char usageText[] =
    "Usage: kavrin [FILE]\n"
    "       kavrin -- FILE\n\n"
    "Shows the time-based one-time passwords of the accounts in FILE, an entry file, in a\n"
    "window (totp.txt in the current directory when no FILE is given).\n\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "  --         ends the options: a FILE that starts with \"-\" follows\n\n"
    "Exit status: 0, or 1 when there is no display, 2 for an unknown option.\n"
    "kavrin(1) tells more; kavrin-cli reads the same file from a terminal.\n";

bool endsOptions(const char *argument) { return strcmp(argument, "--") == 0; }
}  // namespace

// Options before "--" are skipped here without being judged; answerCommandLine refuses the unknown
// ones. For "kavrin -- -x.txt", i = 1 sets optionsEnded and i = 2 returns "-x.txt" despite its
// dash.
const char *entryFileArgument(int argc, char **argv) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; i++) {
    // Only the first "--" is the marker; a second one is returned as the file name.
    if (!optionsEnded && endsOptions(argv[i])) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argv[i][0] != '-') return argv[i];
  }
  return nullptr;
}

bool answerCommandLine(int argc, char **argv, int *status) {
  for (int i = 1; i < argc && !endsOptions(argv[i]); i++) {
    const char *argument = argv[i];
    // A file name does not end the search, so "kavrin totp.txt --help" still prints the usage. A
    // lone "-" counts as an unknown option.
    if (argument[0] != '-') continue;
    *status = 0;
    if (strcmp(argument, "--help") == 0) {
      fputs(usageText, stdout);
    } else if (strcmp(argument, "--version") == 0) {
      printf("kavrin %s\n", KAVRIN_VERSION);
    } else {
      fprintf(stderr, "kavrin: unknown option %s; see kavrin --help\n", argument);
      *status = 2;
    }
    // The first option decides: after "--help --bad" the status is 0 and "--bad" is never looked
    // at.
    return true;
  }
  // *status is left as the caller set it.
  return false;
}
