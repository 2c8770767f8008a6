// Finding the conflict copies of the entry file by their names, and opening one safely.
//
// The names, as each program makes them:
// - Syncthing: "<stem>.sync-conflict-<YYYYMMDD>-<HHMMSS>-<device><ext>", the device as its
//   short ID, the first 7 characters (A-Z, 2-7) of the device ID; A-Z and 0-9 are taken.
// - Nextcloud's desktop client (Utility::makeConflictFileName): "<stem> (conflicted copy
//   [<user> ]<yyyy-MM-dd> <hhmmss>)<ext>", where the user name holds no parenthesis.
// - Dropbox: "<stem> (<who>'s conflicted copy <YYYY-MM-DD>)<ext>", the machine or person's name
//   as it likes (blanks and apostrophes too); a second copy of the same day gets " (1)", " (2)"
//   and so on after the closing parenthesis, which is taken up to three digits.
// The dates and times must be real ones (month 01-12, day 01-31, hour 00-23, minute and second
// 00-59): a name merely shaped like a copy's is no copy.
#include "store/conflict_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr char syncthingMarker[] = ".sync-conflict-";
constexpr char nextcloudMarker[] = " (conflicted copy ";
constexpr char dropboxMarker[] = "'s conflicted copy ";
constexpr size_t syncthingDeviceLength = 7;

// A piece of a name: [text, text + length).
struct Piece {
  const char *text;
  size_t length;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of count digits at text, or -1 when any is not a digit.
int digitsValue(const char *text, size_t count) {
  int value = 0;
  for (size_t i = 0; i < count; i++) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

// "YYYYMMDD", or "YYYY-MM-DD" with dashes.
bool isDate(const char *text, bool dashes) {
  const size_t step = dashes ? 1 : 0;
  if (dashes && (text[4] != '-' || text[7] != '-')) return false;
  return digitsValue(text, 4) >= 0 && within(digitsValue(text + 4 + step, 2), 1, 12) &&
         within(digitsValue(text + 6 + 2 * step, 2), 1, 31);
}
constexpr size_t dateLength(bool dashes) { return dashes ? 10 : 8; }

// "HHMMSS"
bool isTime(const char *text) {
  return within(digitsValue(text, 2), 0, 23) && within(digitsValue(text + 2, 2), 0, 59) &&
         within(digitsValue(text + 4, 2), 0, 59);
}
constexpr size_t timeLength = 6;

bool startsWith(Piece piece, const char *prefix) {
  const size_t length = strlen(prefix);
  return piece.length >= length && memcmp(piece.text, prefix, length) == 0;
}

// ".sync-conflict-YYYYMMDD-HHMMSS-DEVICE"
bool isSyncthingMark(Piece mark) {
  const size_t marker = sizeof syncthingMarker - 1;
  const size_t date = dateLength(false);
  if (mark.length != marker + date + 1 + timeLength + 1 + syncthingDeviceLength ||
      !startsWith(mark, syncthingMarker))
    return false;
  const char *at = mark.text + marker;
  if (!isDate(at, false) || at[date] != '-' || !isTime(at + date + 1) ||
      at[date + 1 + timeLength] != '-')
    return false;
  for (const char *c = at + date + 2 + timeLength; c < mark.text + mark.length; c++)
    if (!isDigit(*c) && !(*c >= 'A' && *c <= 'Z')) return false;
  return true;
}

// " (conflicted copy [USER ]YYYY-MM-DD HHMMSS)"
bool isNextcloudMark(Piece mark) {
  const size_t marker = sizeof nextcloudMarker - 1;
  const size_t tail = dateLength(true) + 1 + timeLength + 1;  // "YYYY-MM-DD HHMMSS)"
  if (mark.length < marker + tail || !startsWith(mark, nextcloudMarker)) return false;
  const char *stamp = mark.text + mark.length - tail;
  if (!isDate(stamp, true) || stamp[dateLength(true)] != ' ' ||
      !isTime(stamp + dateLength(true) + 1) || stamp[tail - 1] != ')')
    return false;
  Piece user = {mark.text + marker, mark.length - marker - tail};
  if (user.length == 0) return true;
  if (user.length < 2 || user.text[user.length - 1] != ' ') return false;
  for (size_t i = 0; i + 1 < user.length; i++)
    if (user.text[i] == '(' || user.text[i] == ')') return false;
  return true;
}

// " (WHO's conflicted copy YYYY-MM-DD)[ (N)]"
bool isDropboxMark(Piece mark) {
  // A " (N)" at the end, N of one to three digits, is the number of a later copy.
  for (size_t digits = 1; digits <= 3; digits++) {
    if (mark.length < digits + 3) break;
    const char *number = mark.text + mark.length - 1 - digits;
    if (memcmp(number - 2, " (", 2) == 0 && mark.text[mark.length - 1] == ')' &&
        digitsValue(number, digits) > 0) {
      mark.length -= digits + 3;
      break;
    }
  }
  const size_t marker = sizeof dropboxMarker - 1;
  const size_t tail = marker + dateLength(true) + 1;  // "'s conflicted copy YYYY-MM-DD)"
  if (mark.length < 2 + 1 + tail || !startsWith(mark, " (")) return false;
  const char *end = mark.text + mark.length - tail;
  return memcmp(end, dropboxMarker, marker) == 0 && isDate(end + marker, true) &&
         end[tail - 1] == ')';
}

// The entry file's name split at its last dot, unless that is its first character.
void splitName(const char *name, Piece *stem, Piece *ext) {
  const char *dot = strrchr(name, '.');
  if (dot == nullptr || dot == name) dot = name + strlen(name);
  *stem = {name, size_t(dot - name)};
  *ext = {dot, strlen(dot)};
}
}  // namespace

bool conflictCopyName(const char *entryName, const char *candidate, ConflictKind *kind) {
  Piece stem, ext;
  splitName(entryName, &stem, &ext);
  const size_t length = strlen(candidate);
  if (length <= stem.length + ext.length || memcmp(candidate, stem.text, stem.length) != 0 ||
      memcmp(candidate + length - ext.length, ext.text, ext.length) != 0)
    return false;
  const Piece mark = {candidate + stem.length, length - stem.length - ext.length};
  if (isSyncthingMark(mark))
    *kind = ConflictKind::syncthing;
  else if (isNextcloudMark(mark))
    *kind = ConflictKind::nextcloud;
  else if (isDropboxMark(mark))
    *kind = ConflictKind::dropbox;
  else
    return false;
  return true;
}

namespace {
// Keeps the list sorted and the first maxConflictCopies names in it, whatever order the folder
// gives them in.
void keepSorted(ConflictCopies *found, const char *prefix, size_t prefixLength, const char *name,
                ConflictKind kind, const struct stat &status) {
  const size_t nameLength = strlen(name);
  if (prefixLength + nameLength >= size_t(conflictPathSize)) {
    found->more++;  // no path of it fits: counted, never cut into another file's
    return;
  }
  int at = found->count;
  while (at > 0 && strcmp(found->copies[at - 1].name, name) > 0) at--;
  if (at == maxConflictCopies) {
    found->more++;
    return;
  }
  if (found->count == maxConflictCopies) {
    found->more++;
    found->count--;
  }
  memmove(&found->copies[at + 1], &found->copies[at],
          sizeof(ConflictCopy) * size_t(found->count - at));
  found->count++;
  ConflictCopy &copy = found->copies[at];
  memcpy(copy.path, prefix, prefixLength);
  memcpy(copy.path + prefixLength, name, nameLength + 1);
  memcpy(copy.name, name, nameLength + 1);
  copy.kind = kind;
  copy.device = status.st_dev;
  copy.inode = status.st_ino;
}
}  // namespace

ConflictSearch findConflictCopies(ConflictCopies *found) {
  found->count = found->more = found->foreign = 0;
  if (dataFilePathTooLong) return ConflictSearch::pathTooLong;
  char target[dataFilePathSize];
  const LinkResult links = resolveLinks(dataFilePath, target);
  if (links == LinkResult::untrustedLink) return ConflictSearch::untrustedLink;
  if (links != LinkResult::ok) return ConflictSearch::folderUnreadable;
  const char *slash = strrchr(target, '/');
  const size_t prefixLength = slash == nullptr ? 0 : size_t(slash - target) + 1;
  const char *entryName = target + prefixLength;
  char folder[dataFilePathSize];
  if (slash == nullptr)
    memcpy(folder, ".", 2);
  else {
    memcpy(folder, target, prefixLength);
    folder[prefixLength] = '\0';
  }
  DIR *directory = opendir(folder);
  if (directory == nullptr) return ConflictSearch::folderUnreadable;
  const int folderFd = dirfd(directory);
  ConflictKind kind = ConflictKind::syncthing;
  errno = 0;
  for (struct dirent *entry = readdir(directory); entry != nullptr; entry = readdir(directory)) {
    if (!conflictCopyName(entryName, entry->d_name, &kind)) continue;
    struct stat status;
    if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
      continue;  // a link, a folder or a FIFO of that name is no copy a sync program made
    if (status.st_uid != geteuid()) {
      found->foreign++;  // planted by another user in a shared folder
      continue;
    }
    keepSorted(found, target, prefixLength, entry->d_name, kind, status);
  }
  const bool failed = errno != 0;
  closedir(directory);
  return failed ? ConflictSearch::folderUnreadable : ConflictSearch::ok;
}

int firstUntoldCopy(const ConflictCopies &found, ToldCopies *told) {
  int first = -1;
  for (int c = 0; first < 0 && c < found.count; c++) {
    bool known = false;
    for (int t = 0; !known && t < told->count; t++)
      known =
          told->devices[t] == found.copies[c].device && told->inodes[t] == found.copies[c].inode;
    if (!known) first = c;
  }
  told->count = found.count;
  for (int c = 0; c < found.count; c++) {
    told->devices[c] = found.copies[c].device;
    told->inodes[c] = found.copies[c].inode;
  }
  return first;
}

CopyOpen openConflictCopy(const char *path, FILE **file, struct stat *status) {
  *file = nullptr;
  // O_NOFOLLOW: a link put in a copy's place is refused, not followed to another file;
  // O_NONBLOCK: a FIFO would otherwise wait for a writer forever.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return CopyOpen::missing;
    return errno == ELOOP ? CopyOpen::notRegular : CopyOpen::unreadable;
  }
  CopyOpen result = CopyOpen::opened;
  if (fstat(fd, status) != 0)
    result = CopyOpen::unreadable;
  else if (!S_ISREG(status->st_mode))
    result = CopyOpen::notRegular;
  else if (status->st_uid != geteuid())
    result = CopyOpen::foreign;
  else if (fcntl(fd, F_SETFL, 0) != 0 || (*file = fdopen(fd, "rb")) == nullptr)
    result = CopyOpen::unreadable;
  if (result != CopyOpen::opened) close(fd);
  return result;
}

bool sameConflictCopy(const char *path, const struct stat &status) {
  struct stat now;
  return lstat(path, &now) == 0 && S_ISREG(now.st_mode) && now.st_uid == geteuid() &&
         now.st_dev == status.st_dev && now.st_ino == status.st_ino &&
         now.st_size == status.st_size && now.st_mtim.tv_sec == status.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == status.st_mtim.tv_nsec;
}
