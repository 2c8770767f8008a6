// Following the entry file's symbolic links to the file that a rewrite replaces.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "store/data_file.h"

char targetFilePath[dataFilePathSize];

namespace {
constexpr int maxLinkHops = 40;  // as many as the kernel follows before it reports a loop

// Replaces the link path by its target; a relative target counts from the link's directory.
// -2 when the result does not fit.
int followLink(char *path, const char *linkText, size_t linkLength) {
  char joined[dataFilePathSize];
  size_t directoryLength = 0;
  if (linkText[0] != '/') {
    const char *slash = strrchr(path, '/');
    if (slash != nullptr) directoryLength = size_t(slash - path) + 1;
  }
  if (directoryLength + linkLength >= sizeof joined) return -2;
  memcpy(joined, path, directoryLength);
  memcpy(joined + directoryLength, linkText, linkLength);
  joined[directoryLength + linkLength] = '\0';
  memcpy(path, joined, directoryLength + linkLength + 1);
  return 0;
}
}  // namespace

int resolveTargetFilePath() {
  memcpy(targetFilePath, dataFilePath, sizeof targetFilePath);
  targetFilePath[dataFilePathSize - 1] = '\0';
  for (int hops = 0;; hops++) {
    struct stat status;
    // Whatever cannot be examined (a dangling link's missing target included) ends the chain;
    // opening that path then tells a missing file from one that cannot be read.
    if (lstat(targetFilePath, &status) != 0 || !S_ISLNK(status.st_mode)) break;
    if (hops == maxLinkHops) return -1;
    char linkText[dataFilePathSize];
    ssize_t n = readlink(targetFilePath, linkText, sizeof linkText);
    if (n < 0) break;
    if (size_t(n) >= sizeof linkText || followLink(targetFilePath, linkText, size_t(n)) != 0)
      return -2;
  }
  makeTempFilePath(targetFilePath);
  // An entry file named like its own temporary file ("keys.$$$") must not be emptied by it.
  if (strcmp(tempFilePath, targetFilePath) == 0) strcat(tempFilePath, ".$$$");
  return 0;
}
