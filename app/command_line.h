#pragma once
// The window program's command line: --help and --version, answered without a window, and the
// name of the entry file.

// The entry file's argument: the first that is no option, or the first after "--", so that a
// file whose name starts with "-" is still reachable; nullptr when there is none.
const char *entryFileArgument(int argc, char **argv);

// --help prints the usage and --version the version on standard output; any other argument
// that starts with "-" before "--" is refused on standard error. True when the command line is
// answered so, with the exit status in *status (0, or 2 for a refused option); false when the
// program is to start. Neither needs a display.
bool answerCommandLine(int argc, char **argv, int *status);
