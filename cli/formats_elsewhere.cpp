// import and export as kavrin-cli runs them: by kavrin-cli-formats, the same program with the
// backup formats in, given the same command line. Their JSON and containers bring the C++
// runtime's exception machinery, whose set-up every start would pay, so kavrin-cli code does
// not carry them. Nothing is read before the hand-over: standard input and the files are the
// other program's, as if it had been started in this one's place.
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/cli_texts.h"

namespace {
// Where the build and the package put it, from this program's folder.
constexpr char formatsProgramFromHere[] = KAVRIN_FORMATS_PROGRAM;

// The program's path beside this one's own (not argv[0], which the caller chooses); false
// when this one's cannot be read or the whole is too long.
bool formatsProgramPath(char path[PATH_MAX]) {
  const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  char *slash = strrchr(path, '/');
  if (slash == nullptr) return false;
  const size_t folder = size_t(slash - path) + 1;
  if (folder + sizeof formatsProgramFromHere > PATH_MAX) return false;
  memcpy(slash + 1, formatsProgramFromHere, sizeof formatsProgramFromHere);
  return true;
}

int runFormatsProgram(const Request &request) {
  char path[PATH_MAX];
  if (!formatsProgramPath(path)) {
    complain(formatsProgramMissingText, "kavrin-cli-formats", "its folder is not known");
    return exitFailed;
  }
  execv(path, request.arguments);
  complain(formatsProgramMissingText, path, strerror(errno));
  return exitFailed;
}
}  // namespace

int runImport(const Request &request) { return runFormatsProgram(request); }
int runExport(const Request &request) { return runFormatsProgram(request); }
