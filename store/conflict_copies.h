#pragma once
// The conflict copies that sync programs leave beside the entry file when two machines changed
// it at once: found by their names in the file's folder, and opened for reading the safe way.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "store/data_file.h"

// Which program's naming a copy follows. <stem> and <ext> split the entry file's name at its
// last dot ("totp.txt": "totp" and ".txt"); a name without one, or whose only dot is its first
// character (".totp"), is all stem.
enum class ConflictKind : int {
  syncthing,  // <stem>.sync-conflict-<YYYYMMDD>-<HHMMSS>-<device><ext>
  nextcloud,  // <stem> (conflicted copy [<user> ]<YYYY-MM-DD> <HHMMSS>)<ext>
  dropbox,    // <stem> (<who>'s conflicted copy <YYYY-MM-DD>)[ (<n>)]<ext>
};

// The kind when candidate is a conflict copy's name of the file named entryName (names only, no
// folder); false for every other name, the entry file's own among them.
bool conflictCopyName(const char *entryName, const char *candidate, ConflictKind *kind);

constexpr int maxConflictCopies = 32;  // listed; more are counted
constexpr int conflictNameSize = 256;  // a folder entry's name holds at most 255 bytes
constexpr int conflictPathSize = dataFilePathSize + conflictNameSize;

struct ConflictCopy {
  char path[conflictPathSize];  // the entry file's folder as its path gives it, and name
  char name[conflictNameSize];
  ConflictKind kind;
  dev_t device;  // what it is, whatever its name: a new copy under an old name is another one
  ino_t inode;
};

struct ConflictCopies {
  ConflictCopy copies[maxConflictCopies];  // sorted by name, bytewise
  int32_t count;
  int32_t more;     // copies beyond maxConflictCopies: the names sorted last
  int32_t foreign;  // names that match but belong to another user: never read
};

enum class ConflictSearch : int {
  ok = 0,
  folderUnreadable,  // the entry file's folder could not be listed
  pathTooLong,       // dataFilePathTooLong: no folder was looked at
  untrustedLink,     // the entry path is another user's link in a sticky folder: not followed
};

// The conflict copies of the entry file at dataFilePath, in the folder of the file its links
// lead to (where the sync program writes): regular files of the user only, never a symbolic
// link, a directory or another user's file planted in a shared folder.
ConflictSearch findConflictCopies(ConflictCopies *found);

// The copies the window has told of, so that it tells of each once: by device and inode, so
// that a new conflict that reuses a name is told of again.
struct ToldCopies {
  dev_t devices[maxConflictCopies];
  ino_t inodes[maxConflictCopies];
  int32_t count;
};

// The index in found of the first copy not in told, or -1; told then holds the copies of found
// (those gone are forgotten, so that the list never fills).
int firstUntoldCopy(const ConflictCopies &found, ToldCopies *told);

// Opens a conflict copy for reading without following a link, only when it is a regular file
// of the user; status receives what fstat said of it, for the check before it is removed.
enum class CopyOpen : int {
  opened = 0,
  missing,     // nothing at the path (removed meanwhile)
  notRegular,  // a symbolic link, directory, FIFO, socket or device
  foreign,     // another user's file
  unreadable,
};
CopyOpen openConflictCopy(const char *path, FILE **file, struct stat *status);

// True when the copy at path is still the file that status describes, unchanged since: the
// same device and inode, size and modification time, a regular file of the user.
bool sameConflictCopy(const char *path, const struct stat &status);
