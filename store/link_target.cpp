// Following the entry file's symbolic links to the file that a rewrite replaces.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "store/data_file.h"

char targetFilePath[dataFilePathSize];

namespace {
constexpr int maxLinkHops = 40;  // as many as the kernel follows before it reports a loop

// Replaces the link path by its target; a relative target counts from the link's directory.
// False when the result does not fit.
bool followLink(char *path, const char *linkText, size_t linkLength) {
  char joined[dataFilePathSize];
  size_t directoryLength = 0;
  if (linkText[0] != '/') {
    const char *slash = strrchr(path, '/');
    if (slash != nullptr) directoryLength = size_t(slash - path) + 1;
  }
  if (directoryLength + linkLength >= sizeof joined) return false;
  memcpy(joined, path, directoryLength);
  memcpy(joined + directoryLength, linkText, linkLength);
  joined[directoryLength + linkLength] = '\0';
  memcpy(path, joined, directoryLength + linkLength + 1);
  return true;
}

// In a sticky folder that everyone may write to, anyone can plant a link under a name the
// user will open; the kernel's protected_symlinks rule follows such a link only when it
// belongs to the user or to the folder's owner. The links are followed here, not by the
// kernel, so the rule is applied here.
bool trustedLink(const char *path, const struct stat &link) {
  if (link.st_uid == geteuid()) return true;
  char directory[dataFilePathSize];
  const char *slash = strrchr(path, '/');
  if (slash == nullptr) {
    memcpy(directory, ".", 2);
  } else {
    const size_t n = slash == path ? 1 : size_t(slash - path);
    memcpy(directory, path, n);
    directory[n] = '\0';
  }
  struct stat folder;
  if (stat(directory, &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == folder.st_uid;
}
}  // namespace

LinkResult resolveLinks(const char *path, char target[dataFilePathSize]) {
  const size_t length = strnlen(path, dataFilePathSize - 1);
  memcpy(target, path, length);
  target[length] = '\0';
  for (int hops = 0;; hops++) {
    struct stat status;
    // Whatever cannot be examined (a dangling link's missing target included) ends the chain;
    // opening that path then tells a missing file from one that cannot be read.
    if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) return LinkResult::ok;
    if (hops == maxLinkHops) return LinkResult::loop;
    if (!trustedLink(target, status)) return LinkResult::untrustedLink;
    char linkText[dataFilePathSize];
    ssize_t n = readlink(target, linkText, sizeof linkText);
    if (n < 0) return LinkResult::ok;
    if (size_t(n) >= sizeof linkText || !followLink(target, linkText, size_t(n)))
      return LinkResult::tooLong;
  }
}

LinkResult resolveTargetFilePath() {
  const LinkResult links = resolveLinks(dataFilePath, targetFilePath);
  if (links != LinkResult::ok) return links;
  makeTempFilePath(targetFilePath);
  // An entry file named like its own temporary file ("keys.$$$") must not be emptied by it.
  if (strcmp(tempFilePath, targetFilePath) == 0) strcat(tempFilePath, ".$$$");
  return LinkResult::ok;
}
