// kavrin.conf: read line by line into the settings, written whole through a temporary file.
#include "store/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char clipboardClearKey[] = "clipboard-clear-seconds";
const char idleLockKey[] = "idle-lock-minutes";
const char sessionLockKey[] = "lock-with-session";

namespace {
constexpr char fileName[] = "/kavrin/kavrin.conf";
constexpr int lineSize = 256;    // longer lines are reported and skipped
constexpr int maxLines = 1000;   // a file that big is no settings file: the rest is not read
constexpr long maxFileSize = 64 * 1024;

// Cuts blanks and tabs off both ends, in place.
char *trimmed(char *text) {
  while (*text == ' ' || *text == '\t') text++;
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' ||
                        text[length - 1] == '\r' || text[length - 1] == '\n'))
    text[--length] = '\0';
  return text;
}


// One setting line; false when it cannot be taken, with why in *why.
bool takeLine(char *line, Settings *settings, const char **why) {
  char *equals = strchr(line, '=');
  if (equals == nullptr) {
    *why = "no \"key = value\"";
    return false;
  }
  *equals = '\0';
  const char *key = trimmed(line);
  const char *value = trimmed(equals + 1);
  if (strcmp(key, clipboardClearKey) == 0) {
    *why = "the value must be a number of seconds from 0 to 86400";
    return readSettingsNumber(value, maxClipboardClearSeconds, &settings->clipboardClearSeconds);
  }
  if (strcmp(key, idleLockKey) == 0) {
    *why = "the value must be a number of minutes from 0 to 1440";
    return readSettingsNumber(value, maxIdleLockMinutes, &settings->idleLockMinutes);
  }
  if (strcmp(key, sessionLockKey) == 0) {
    *why = "the value must be yes or no";
    return readSettingsYesNo(value, &settings->lockWithSession);
  }
  *why = "unknown key";
  return false;
}
static_assert(maxClipboardClearSeconds == 86400 && maxIdleLockMinutes == 1440,
              "the messages above name the limits");

// Opens the file for reading: a regular file of this user's, links followed. nullptr with
// errno set, EPERM for a file of someone else's.
FILE *openForReading(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
      status.st_size > maxFileSize) {
    close(fd);
    errno = EPERM;
    return nullptr;
  }
  FILE *file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
}

// One line without its end into line; tooLong when it does not fit or holds a NUL byte, which
// would cut it short. False at the end of the file.
bool readLine(FILE *file, char line[lineSize], bool *tooLong) {
  int length = 0;
  int c = fgetc(file);
  if (c == EOF) return false;
  *tooLong = false;
  for (; c != EOF && c != '\n'; c = fgetc(file)) {
    if (c == '\0' || length == lineSize - 1)
      *tooLong = true;
    else
      line[length++] = char(c);
  }
  line[length] = '\0';
  return true;
}

// Makes each missing folder on the way to path's own, mode 0700.
bool makeFolders(const char *path) {
  char folder[settingsPathSize];
  snprintf(folder, sizeof folder, "%s", path);
  for (char *slash = strchr(folder + 1, '/'); slash != nullptr; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) return false;
    *slash = '/';
  }
  return true;
}
}  // namespace

bool readSettingsNumber(const char *text, unsigned max, unsigned *value) {
  if (*text == '\0' || strlen(text) > 9) return false;
  unsigned n = 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + unsigned(*p - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}

bool readSettingsYesNo(const char *text, bool *value) {
  if (strcmp(text, "yes") == 0) *value = true;
  else if (strcmp(text, "no") == 0) *value = false;
  else return false;
  return true;
}

bool settingsFilePath(char path[settingsPathSize]) {
  const char *config = getenv("XDG_CONFIG_HOME");
  int n;
  // The base directory rules take an absolute path only.
  if (config != nullptr && config[0] == '/') {
    n = snprintf(path, settingsPathSize, "%s%s", config, fileName);
  } else {
    const char *home = getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    n = snprintf(path, settingsPathSize, "%s/.config%s", home, fileName);
  }
  return n > 0 && n < settingsPathSize - 4;  // room for ".$$$"
}

void readSettings(const char *path, Settings *settings, FILE *messages) {
  FILE *file = openForReading(path);
  if (file == nullptr) {
    if (errno != ENOENT)
      fprintf(messages, "kavrin: %s: cannot be read (%s); the defaults are used.\n", path,
              errno == EPERM ? "not a regular file of yours" : strerror(errno));
    return;
  }
  char line[lineSize];
  bool tooLong = false;
  for (int number = 1; number <= maxLines && readLine(file, line, &tooLong); number++) {
    if (tooLong) {
      fprintf(messages, "kavrin: %s line %d: too long or not text, ignored.\n", path, number);
      continue;
    }
    char *text = trimmed(line);
    if (text[0] == '\0' || text[0] == '#') continue;
    const char *why = "";
    if (!takeLine(text, settings, &why))
      fprintf(messages, "kavrin: %s line %d: %s, ignored.\n", path, number, why);
  }
  fclose(file);
}

SettingsWrite writeSettings(const char *path, const Settings &settings) {
  if (path == nullptr || path[0] == '\0') return SettingsWrite::noPath;
  if (!makeFolders(path)) return SettingsWrite::folderFailed;
  char temp[settingsPathSize + 4];
  snprintf(temp, sizeof temp, "%s.$$$", path);
  // A leftover of a save that died goes when it is a file of ours; anything else stays in
  // the way and is not written into.
  struct stat status;
  if (lstat(temp, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
      status.st_nlink == 1)
    unlink(temp);
  const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return SettingsWrite::writeFailed;
  FILE *file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    unlink(temp);
    return SettingsWrite::writeFailed;
  }
  fprintf(file,
          "# KAVRIN's settings, written by File > Preferences...\n"
          "%s = %u\n%s = %u\n%s = %s\n",
          clipboardClearKey, settings.clipboardClearSeconds, idleLockKey,
          settings.idleLockMinutes, sessionLockKey, settings.lockWithSession ? "yes" : "no");
  bool written = fflush(file) == 0 && !ferror(file) && fsync(fd) == 0;
  written = fclose(file) == 0 && written;
  if (written && rename(temp, path) == 0) return SettingsWrite::ok;
  unlink(temp);
  return SettingsWrite::writeFailed;
}

const char *settingsWriteText(SettingsWrite result) {
  switch (result) {
    case SettingsWrite::ok: return "";
    case SettingsWrite::noPath: return "there is no folder for it (HOME is not set)";
    case SettingsWrite::folderFailed: return "its folder could not be made";
    case SettingsWrite::writeFailed: return "it could not be written";
  }
  return "";
}
