#pragma once
// Another program (kavrin-cli passwd, a second window) may give the file a new master password
// while this one runs. The key in force would then open every secret to wrong bytes, and seal
// new ones that no password of the file opens: every load, and every command that seals or
// opens a secret, first makes the key follow the file's header.
#include "commands/outcome.h"
#include "pm/pm.h"

enum class FileKey : int {
  unchanged,  // the file's header is the one the key in force was derived under
  followed,   // the key now belongs to the file's header (asked for), or is dropped when the
              // file has none any more; the table is loaded anew
  cancelled,  // no password was given: the key is dropped and the table emptied
};

constexpr char passwordChangedNote[] = "The file's password was changed by another program.";

// Compares the file's "#KDF" header with the one in force and, when they differ, asks for the
// password of the new one in the window titled "Master password" with passwordChangedNote.
// With askAgain false (a reload the window makes by itself, as the file changed), a header
// whose password was already asked for and not given is not asked for again: the table stays
// empty until the user asks for it (F5, a command) or the header changes once more.
FileKey followFileKey(HWND owner, bool askAgain = true);

// The outcome of a command that ran after followFileKey: a key that followed loaded the table
// anew, so the list is refilled (selecting select) even when the command changed nothing.
inline CommandOutcome afterFollowing(FileKey key, CommandOutcome outcome, int select) {
  if (key == FileKey::followed && !outcome.reload) return {true, select};
  return outcome;
}
