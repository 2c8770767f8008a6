#pragma once
// The accounts of the conflict copies one merge reads, in the order of the copies and their
// lines, with what becomes of each account and of each copy. The window's list and
// kavrin-cli's merge show the same list, planned by planMerge (transfer/merge_plan.h).
#include <sys/stat.h>

#include <cstdint>

#include "store/conflict_copies.h"
#include "store/kdf_header.h"
#include "store/skipped_lines.h"
#include "transfer/account.h"
#include "vault/master_key.h"

constexpr int maxMergeCount = 200;  // accounts and refused lines of one merge, all copies

enum class MergeAction : int {
  add,             // not in the file: written under its name
  alreadyPresent,  // an entry (or an account listed before it) has its secret and options
  addAs,           // its name is taken by another secret or options: written as "<name> (N)"
  refused,         // a line the loader would skip, or sealed under a password not given
  noRoom,          // the list already holds maxEntries with the accounts added before it
};

struct MergeItem {
  ImportedAccount account;  // the whole name as the copy's line has it; secret unless refused
  // The copy's sealed field as its line has it, when sealed under the key in force: written
  // byte for byte. Empty when the secret is written anew (plain, or under another key).
  char sealedField[sealedTextSize];
  // addAs: the free name it gets; alreadyPresent: the name it is present under.
  char otherName[importedNameSize];
  SkipReason refusal;  // none unless refused
  bool sealed;         // the copy's line held it sealed
  int32_t lineNumber;  // in the copy
  int32_t copy;        // index into MergeList::copies
  MergeAction action;  // set by planMerge
};

// Why a copy could not be read, or ok.
enum class CopyRead : int {
  ok = 0,
  missing,     // gone before it was read
  notRegular,  // a symbolic link, folder, FIFO or device took its place
  foreign,     // another user's file
  unreadable,  // could not be opened or read to its end
  changed,     // its header changed between the look at it and the read
};

// What becomes of a copy: removed once its accounts are written, or kept, and why.
enum class CopyFate : int {
  toRemove,          // planned: removed after the write
  removed,           // done
  keptRefused,       // a line was refused, so the copy still holds what the file does not
  keptNoRoom,        // the list had no room for all of its accounts
  keptNotAllRead,    // it held more lines than one merge lists
  keptUnreadable,    // read says why
  keptUnchecked,     // sealed under another password, and no secret it opened to is one the
                     // file holds: a wrong password would have opened every secret to wrong bytes
  keptChanged,       // it changed or went after it was read: not removed
  keptRemoveFailed,  // the removal failed
};

struct MergeCopy {
  char path[conflictPathSize];
  CopyRead read;
  struct stat seen;     // at the read, for the check before removal
  KdfHeader header;     // its first valid "#KDF" line
  int32_t sealedLines;  // lines whose secret field is sealed ("$")
  // Sealed under another header than the key in force (or with a key while none is in force):
  // its own password opens its secrets.
  bool otherKey;
  bool passwordGiven;  // that password was given (otherKey only)
  int32_t more;        // lines beyond maxMergeCount: not listed
  CopyFate fate;       // set by planMerge, then by removeMergedCopies
};

struct MergeList {
  MergeItem items[maxMergeCount];
  int32_t count;
  MergeCopy copies[maxConflictCopies];
  int32_t copyCount;
};
