// The command line: global options anywhere, the command, its options and its operands. Each
// command accepts only the options it names, so a misplaced one is an error, not ignored.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"

namespace {
struct OptionName {
  const char *text;
  uint32_t bit;
  int value;  // index into Request::values, or -1 for a flag
};
const OptionName optionNames[] = {
    {"-f", optFile, valueFile},
    {"--file", optFile, valueFile},
    {"--password-stdin", optPasswordStdin, -1},
    {"--help", optHelp, -1},
    {"-h", optHelp, -1},
    {"--version", optVersion, -1},
    {"--long", optLong, -1},
    {"--verbose", optVerbose, -1},
    {"--remaining", optRemaining, -1},
    {"--at", optAt, valueAt},
    {"--wait-if-below", optWaitIfBelow, valueWaitIfBelow},
    {"--next", optNext, -1},
    {"--name", optName, valueName},
    {"--algorithm", optAlgorithm, valueAlgorithm},
    {"--digits", optDigits, valueDigits},
    {"--period", optInterval, valueInterval},
    {"--counter", optCounter, valueCounter},
    {"--yes", optYes, -1},
    {"-o", optOutput, valueOutput},
    {"--output", optOutput, valueOutput},
    {"--dry-run", optDryRun, -1},
    {"--format", optFormat, valueFormat},
    {"--encrypt", optEncrypt, -1},
};

// The option that argument names, "--at=5" as well as "--at"; its value, when joined, in *joined.
const OptionName *lookUp(const char *argument, const char **joined) {
  *joined = nullptr;
  for (const OptionName &option : optionNames) {
    const size_t length = strlen(option.text);
    if (strncmp(argument, option.text, length) != 0) continue;
    if (argument[length] == '\0') return &option;
    if (argument[length] == '=' && option.value >= 0 && option.text[1] == '-') {
      *joined = argument + length + 1;
      return &option;
    }
  }
  return nullptr;
}

const char *optionText(uint32_t bit) {
  for (const OptionName &option : optionNames)
    if (option.bit == bit) return option.text;
  return "?";
}

int checkAgainstCommand(const Request &request) {
  if (request.command == nullptr) return exitOk;  // --help or --version alone, or the usage
  const Command *command = findCommand(request.command);
  if (command == nullptr) {
    complain("unknown command \"%s\"; see kavrin-cli --help", request.command);
    return exitUsage;
  }
  if ((request.options & optHelp) != 0) return exitOk;
  const uint32_t stray = request.options & ~(globalOptions | command->options);
  for (uint32_t bit = 1; bit != 0; bit <<= 1)
    if ((stray & bit) != 0) {
      complain("%s does not take %s", command->name, optionText(bit));
      return exitUsage;
    }
  if (request.operandCount < command->minOperands || request.operandCount > command->maxOperands) {
    complain("usage: kavrin-cli [-f FILE] %s", command->usage);
    return exitUsage;
  }
  // An empty name would match every name as a prefix, or the one entry without a name.
  if (command->match != noName && request.operands[0][0] == '\0') {
    complain("%s needs the name of an entry, not an empty one", command->name);
    return exitUsage;
  }
  return exitOk;
}
}  // namespace

void complain(const char *format, ...) {
  fputs("kavrin-cli: ", stderr);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fputc('\n', stderr);
}

int parseCommandLine(int argc, char **argv, Request *request) {
  *request = Request{};
  request->arguments = argv;
  bool optionsEnded = false;
  int operands = 0;  // counted beyond the room kept, for the message
  for (int i = 1; i < argc; i++) {
    const char *argument = argv[i];
    const bool looksLikeOption = argument[0] == '-' && argument[1] != '\0';  // "-" is an operand
    if (!optionsEnded && strcmp(argument, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && looksLikeOption) {
      const char *joined = nullptr;
      const OptionName *option = lookUp(argument, &joined);
      if (option == nullptr) {
        complain("unknown option %s; see kavrin-cli --help", argument);
        return exitUsage;
      }
      request->options |= option->bit;
      if (option->value < 0) continue;
      if (joined == nullptr) {
        if (i + 1 >= argc) {
          complain("%s needs a value", argument);
          return exitUsage;
        }
        joined = argv[++i];
      }
      request->values[option->value] = joined;
      continue;
    }
    if (request->command == nullptr) {
      request->command = argument;
      continue;
    }
    if (operands < maxOperands) request->operands[operands] = argument;
    operands++;
  }
  request->operandCount = operands;
  return checkAgainstCommand(*request);
}
