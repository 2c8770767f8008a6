// The characters of a name: UTF-8 read as RFC 3629 has it (Table 3-7 of the Unicode standard),
// which characters a name may show, and cuts that keep a character whole.
#include <gtest/gtest.h>

#include <string>

#include "store/name_text.h"

namespace {

// Only the character at the start is read. The size goes along so that a character cut off by the
// end of the text can be told from a whole one.
NameCharacter first(const std::string &bytes) {
  return readNameCharacter(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Bytes that form no character come back as one byte with that byte as the value, so a caller can
// step on by length and take up the next byte: E2 82 cut short gives length 1 and 0xE2.
TEST(ReadNameCharacter, WellFormedHiddenAndLoneBytes) {
  // Well-formed and shown are separate answers: E2 80 AE decodes properly to U+202E and is still
  // hidden. The hidden ranges are tested at their edges and just outside, such as U+009F against
  // U+00A0. Of the refused sequences, E0 80 AF would be a slash in three bytes, ED A0 80 would be
  // U+D800 and F4 90 80 80 would be U+110000.
  const struct {
    const char *what;
    std::string bytes;
    int length;
    uint32_t value;
    bool wellFormed, shown;
  } cases[] = {
      {"ASCII letter", "a", 1, 'a', true, true},
      {"blank", " x", 1, ' ', true, true},
      {"NUL", std::string(1, '\0'), 1, 0, true, false},
      {"escape", "\x1b[31m", 1, 0x1B, true, false},
      {"unit separator", "\x1f", 1, 0x1F, true, false},
      {"DEL", "\x7f", 1, 0x7F, true, false},
      {"two bytes: e acute", "\xC3\xA9!", 2, 0xE9, true, true},
      {"C1: U+0080", "\xC2\x80", 2, 0x80, true, false},
      {"C1: CSI, U+009B", "\xC2\x9B", 2, 0x9B, true, false},
      {"C1 ends at U+009F", "\xC2\x9F", 2, 0x9F, true, false},
      {"no-break space after C1", "\xC2\xA0", 2, 0xA0, true, true},
      {"three bytes: euro", "\xE2\x82\xAC", 3, 0x20AC, true, true},
      {"left-to-right mark stays", "\xE2\x80\x8E", 3, 0x200E, true, true},
      {"U+2029 before the overrides", "\xE2\x80\xA9", 3, 0x2029, true, true},
      {"LRE, U+202A", "\xE2\x80\xAA", 3, 0x202A, true, false},
      {"RLO, U+202E", "\xE2\x80\xAE", 3, 0x202E, true, false},
      {"U+202F after the overrides", "\xE2\x80\xAF", 3, 0x202F, true, true},
      {"LRI, U+2066", "\xE2\x81\xA6", 3, 0x2066, true, false},
      {"PDI, U+2069", "\xE2\x81\xA9", 3, 0x2069, true, false},
      {"U+206A after the isolates", "\xE2\x81\xAA", 3, 0x206A, true, true},
      {"four bytes: emoji", "\xF0\x9F\x98\x80", 4, 0x1F600, true, true},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF, true, true},
      {"Latin-1 e acute", "\xE9t\xE9", 1, 0xE9, false, false},
      {"a continuation byte alone", "\x80", 1, 0x80, false, false},
      {"overlong slash", "\xC0\xAF", 1, 0xC0, false, false},
      {"overlong of three bytes", "\xE0\x80\xAF", 1, 0xE0, false, false},
      {"surrogate", "\xED\xA0\x80", 1, 0xED, false, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, 0xF4, false, false},
      {"F5 begins nothing", "\xF5\x80\x80\x80", 1, 0xF5, false, false},
      {"a character cut short", "\xE2\x82", 1, 0xE2, false, false},
      {"a lead before ASCII", "\xC3" "A", 1, 0xC3, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const NameCharacter got = first(c.bytes);
    EXPECT_EQ(c.length, got.length);
    EXPECT_EQ(c.value, got.value);
    EXPECT_EQ(c.wellFormed, got.wellFormed);
    EXPECT_EQ(c.shown, got.shown);
  }
}

// The cut moves back to the start of a character it would split: with "a" and a four-byte emoji, a
// limit of 4 keeps 1 byte. This holds only while the text before it is UTF-8; after a lone E9 the
// limit is taken as it is, even inside a later character. A lead byte at the very end counts as a
// split character and is dropped, but C3 followed by "c" is just an odd byte and stays.
TEST(CutLength, NeverSplitsACharacterOfUtf8Text) {
  const struct {
    const char *what;
    std::string text;
    size_t limit, kept;
  } cases[] = {
      {"ASCII", "abcdef", 4, 4},
      {"a two-byte character ending at the cut", "ab\xC3\xA9", 4, 4},
      {"a two-byte character split", "abc\xC3\xA9", 4, 3},
      {"a four-byte character split after one", "a\xF0\x9F\x98\x80", 2, 1},
      {"a four-byte character split after three", "a\xF0\x9F\x98\x80", 4, 1},
      {"Latin-1 is cut where the limit falls", "caf\xE9\xE9", 4, 4},
      {"Latin-1 before a split UTF-8 lead", "\xE9" "b\xC3\xA9", 3, 3},
      {"nothing to keep", "\xE2\x82\xAC", 2, 0},
      {"a limit of zero", "abc", 0, 0},
      {"a limit past the end", "abc", 9, 3},
      {"a text that ends inside a character", "ab\xC3", 3, 2},
      {"an ill-formed character across the cut", "ab\xC3" "c", 3, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.kept, cutLength(c.text.data(), c.text.size(), c.limit));
  }
}

TEST(IsUtf8, WholeTextsOnlyAndBlanksAtTheEnd) {
  // An empty text counts as UTF-8. The sizes are in bytes, so the eight characters of the next
  // text make 11.
  EXPECT_TRUE(isUtf8("", 0));
  EXPECT_TRUE(isUtf8("Z\xC3\xBCrich \xE2\x82\xAC", 11));
  EXPECT_FALSE(isUtf8("caf\xE9", 4));
  EXPECT_FALSE(isUtf8("ab\xC3", 3));  // cut short
  // The result is a length and the text is left alone. Blanks between characters count, so "ab c "
  // keeps 4, and a text of blanks alone gives 0.
  EXPECT_EQ(4u, withoutTrailingBlanks("ab c ", 4));
  EXPECT_EQ(2u, withoutTrailingBlanks("ab   ", 5));
  EXPECT_EQ(0u, withoutTrailingBlanks("   ", 3));
}

}  // namespace
