#pragma once
// What one line of the entry file holds: the one reader of the line format that the loader and
// the rewrites share, so that they cannot come to disagree.
#include <cstddef>
#include <cstdint>

#include "store/entry.h"
#include "store/skipped_lines.h"

constexpr size_t loaderLineLimit = 511;  // the loader judges a line by its first 511 characters

enum EntryLineKind : int {
  entryLineBlank,    // nothing but blanks and tabs
  entryLineComment,  // its first character that is not a blank or tab is "#" (the header too)
  entryLineNoColon,  // an entry line without ":", which the loader refuses
  entryLineEntry,    // name, secret field and perhaps options
};

// Offsets into the line. The line is taken up to its first NUL and, for the loader's view, its
// first limit characters; blanks, tabs, CR and LF at its end do not count.
struct EntryLine {
  EntryLineKind kind;
  size_t nameEnd;                   // the last ':'; the name is the text before it
  size_t fieldStart, fieldEnd;      // the secret field: after that ':' up to the first ';'
  bool hasOptions;                  // a ';' follows the secret field
  size_t optionsStart, optionsEnd;  // the options field, after that ';'
  size_t textEnd;                   // where the line's text ends (trailing blanks excluded)
};

// Splits line as it reads within its first limit characters: loaderLineLimit for what the
// loader sees, SIZE_MAX for the whole line.
EntryLine splitEntryLine(const char *line, size_t limit);

// Reads an entry line's secret and options as the loader takes them, from parts split within
// loaderLineLimit: the secret decoded from base32 or, when sealed, opened with key (nullptr: no
// key in force, so a sealed secret is refused), and the options with their defaults. The
// secret's length, 1 to 64, or 0 when the loader would refuse the line. Name, lineNumber and
// lineHash are left to the caller. reason, when given, says why the loader would refuse it.
int readEntryFields(const char *line, const EntryLine &parts, const uint8_t *key, Entry *entry,
                    SkipReason *reason = nullptr);

// One line as the loader takes it, read by readTextLine within loaderLineLimit characters; cut
// when that left the rest of a longer line unread: a line refused within what was read is then
// refused as too long. Otherwise as readEntryFields; the loader and the reader of a conflict
// copy both read their lines with it.
int readLoaderLine(const char *line, const EntryLine &parts, bool cut, const uint8_t *key,
                   Entry *entry, SkipReason *reason);

// For an entry line whose secret field is sealed: the secret opened with key into secret, its
// length 1 to 64; 0 when the field is not sealed in due form. The line is given back unchanged.
int openSealedField(char *line, const EntryLine &parts, const uint8_t key[32],
                    uint8_t secret[maxSecretLength]);

// The secret field of an entry line holds a sealed secret in due form: "$" and the base32 of a
// 12-byte nonce and 1 to 64 bytes, whatever its key. The line is given back unchanged.
bool holdsSealedSecret(char *line, const EntryLine &parts);
