#pragma once
// The characters of a name: which of them may reach a screen as they are, and where a name may
// be cut. A name is 8-bit bytes (the file assumes no character set), so each character is read
// as UTF-8 where it is well formed and as a lone byte where it is not.
#include <cstddef>
#include <cstdint>

struct NameCharacter {
  int length;       // its bytes, 1 to 4; 1 for a byte that begins no well-formed character
  uint32_t value;   // the code point, or that lone byte
  bool wellFormed;  // UTF-8 as RFC 3629 has it: no overlong form, surrogate or value past U+10FFFF
  // Neither a C0 or C1 control, DEL, a bidirectional control (U+202A to U+202E, U+2066 to
  // U+2069) nor a lone byte: any of those can hide, reorder or forge what a name shows.
  bool shown;
};

// The character at the start of text; length is at least 1.
NameCharacter readNameCharacter(const uint8_t *text, size_t length);

// True when the length bytes of text are well-formed UTF-8 throughout.
bool isUtf8(const char *text, size_t length);

// How many of the length bytes of text to keep when it is cut to limit: fewer only when the cut
// would split a UTF-8 character of a text that is UTF-8 up to it (a character that the text
// itself ends inside counts as split); a text that is not is cut where limit falls.
size_t cutLength(const char *text, size_t length, size_t limit);

// length less the blanks at the end of text's first length bytes.
size_t withoutTrailingBlanks(const char *text, size_t length);
