#pragma once
// Reading the text of a link: percent escapes, parameters, and the name an imported account
// gets from its issuer and account parts.
#include <cstddef>
#include <cstdint>

#include "transfer/account.h"

// A stretch of a link's text read byte by byte: "%XX" escapes decoded when percent is set,
// "+" read as a blank when plusIsBlank is set (a query value, not the label). The escapes must
// have been checked with escapesValid first.
struct TextCursor {
  const char *at;
  const char *end;
  bool percent;
  bool plusIsBlank;
};

// True when every "%" of [text, end) is followed by two hexadecimal digits.
bool escapesValid(const char *text, const char *end);

// The next byte of the stretch; false at its end.
bool nextByte(TextCursor *cursor, uint8_t *byte);

// [text, end) begins with prefix, ASCII case ignored.
bool startsWithNoCase(const char *text, const char *end, const char *prefix);

// [text, end) is word, ASCII case ignored.
bool equalsNoCase(const char *text, const char *end, const char *word);

// The stretch holds a character that a name shows, other than a blank.
bool holdsText(TextCursor part);

// The name of an imported account: "issuer:account" when both parts hold something, else the
// one that does. Only characters that a name shows are kept (readNameCharacter: no control
// character of C0 or C1, no bidirectional control, no byte outside well-formed UTF-8), and each
// part loses the blanks at its ends; then the whole loses its leading blanks and "#" (a line
// that starts with "#" is a comment that would never load back), is cut to what the buffer
// holds without splitting a character, and loses its trailing blanks. May be empty.
void buildImportedName(TextCursor issuer, TextCursor account, char name[importedNameSize]);
