// Reading lines of the entry file: CR, LF and 0x1A rules, the length limit, and the small
// text routines.
#include "store/text_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

using enum LineRead;

// Every line readTextLine gives for the bytes, with its result; stops at the end.
struct ReadLine {
  // One of whole, cut or end as the reader reported it, though readAll stores no entry for end.
  LineRead result;
  // Built from the reported length rather than up to a NUL, so "a\0b" is kept as three characters.
  std::string text;
  // Lets EXPECT_EQ compare whole vectors, result and text together.
  bool operator==(const ReadLine &) const = default;
};

// The bytes go through a real temporary file because readTextLine takes a FILE. The size is passed
// on as the reader's limit and must not exceed the 64 bytes of buffer.
std::vector<ReadLine> readAll(const std::string &bytes, int size) {
  FILE *file = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), file);
  rewind(file);
  std::vector<ReadLine> lines;
  char buffer[64];
  // A reader that gave a line without setting the length would leave -1 here, and the string
  // constructor would throw for so huge a size.
  int length = -1;
  for (LineRead r; (r = readTextLine(file, buffer, size, &length)) != end;) {
    lines.push_back({r, std::string(buffer, size_t(length))});
    // Keeps a reader that never reports the end from looping for ever; every table row expects far
    // fewer lines.
    if (lines.size() > 20) break;
  }
  // The end, once met, stays the end.
  EXPECT_EQ(end, readTextLine(file, buffer, size, &length));
  fclose(file);
  return lines;
}

// GoogleTest finds this by argument lookup and uses it in failure messages, where a raw CR or 0x1A
// would be unreadable. A CR shows as \xd.
void PrintTo(const ReadLine &line, std::ostream *out) {
  *out << (line.result == cut ? "cut" : "whole") << ":\"";
  // Unsigned, so that a byte such as 0xFF prints as ff and not as a negative int widened to
  // ffffffff.
  for (unsigned char c : line.text) {
    if (c >= 32 && c < 127)
      *out << c;
    else
      *out << "\\x" << std::hex << int(c) << std::dec;
  }
  *out << '"';
}

struct LineCase {
  const char *what;
  std::string bytes;
  std::vector<ReadLine> lines;
};

// Literals are broken after \x1A where a hex digit follows, since the escape would otherwise
// swallow the b of "\x1Ab". The row with a NUL needs the s suffix, or the string would stop there.
const LineCase lineCases[] = {
    {"empty file", "", {}},
    {"LF ends lines, no empty line after the last LF", "a\nb\n", {{whole, "a"}, {whole, "b"}}},
    {"CR LF", "a\r\nb\r\n", {{whole, "a"}, {whole, "b"}}},
    {"last line without LF", "a\nb", {{whole, "a"}, {whole, "b"}}},
    {"empty lines", "\n\r\n\n", {{whole, ""}, {whole, ""}, {whole, ""}}},
    {"stray CR dropped", "a\rb\n", {{whole, "ab"}}},
    {"CR CR LF: the second CR is the line's last, removed",
     "a\r\r\nb",
     {{whole, "a"}, {whole, "b"}}},
    {"CR CR inside: one CR stays", "a\r\rb\n", {{whole, "a\rb"}}},
    {"CR CR CR LF: the third is dropped, the second removed", "a\r\r\r\n", {{whole, "a"}}},
    {"CR at the end of the file", "a\r", {{whole, "a"}}},
    {"0x1A at a line start ends all reading",
     "a\n\x1A"
     "b\nc\n",
     {{whole, "a"}}},
    {"0x1A as the first byte",
     "\x1A"
     "a\n",
     {}},
    {"CR before a line-start 0x1A does not count",
     "a\n\r\x1A"
     "b\n",
     {{whole, "a"}}},
    {"0x1A inside a line splits it",
     "ab\x1A"
     "cd\nef",
     {{whole, "ab"}, {whole, "cd"}, {whole, "ef"}}},
    {"CR then 0x1A inside a line",
     "ab\r\x1A"
     "cd\n",
     {{whole, "ab"}, {whole, "cd"}}},
    {"0x1A right after a split",
     "ab\x1A\x1A"
     "cd\n",
     {{whole, "ab"}}},
    {"0x1A before LF gives an empty line next",
     "ab\x1A\ncd\n",
     {{whole, "ab"}, {whole, ""}, {whole, "cd"}}},
    {"NUL inside a line is stored and counted", "a\0b\nc"s, {{whole, "a\0b"s}, {whole, "c"}}},
};

TEST(ReadTextLine, LineEndsCarriageReturnsAndEndOfFileByte) {
  for (const auto &c : lineCases) EXPECT_EQ(c.lines, readAll(c.bytes, 64)) << c.what;
}

// Size 8: lines of up to 7 characters are whole.
const LineCase lengthCases[] = {
    {"7 characters are whole", "1234567\nx", {{whole, "1234567"}, {whole, "x"}}},
    {"8 characters are cut, the rest skipped", "12345678\nx", {{cut, "1234567"}, {whole, "x"}}},
    {"long line cut, next line intact", "123456789abc\r\nx", {{cut, "1234567"}, {whole, "x"}}},
    {"7 characters and a CR CR pair are whole",
     "1234567\r\r\nx",
     {{whole, "1234567"}, {whole, "x"}}},
    {"7 characters, CR CR and more are cut", "1234567\r\rz\n", {{cut, "1234567"}}},
    {"8 characters without a line end", "12345678", {{cut, "1234567"}}},
};

// Of the 8 bytes, one is for the closing NUL. In "1234567\r\r\n" the CR that remains is removed at
// the LF and does not count; before a z it is an eighth character, so the line is cut.
TEST(ReadTextLine, LongLinesAreCutAtSizeMinusOne) {
  for (const auto &c : lengthCases) EXPECT_EQ(c.lines, readAll(c.bytes, 8)) << c.what;
}

TEST(ReadTextLine, BufferUntouchedAtEnd) {
  FILE *file = tmpfile();
  fputs("\x1A", file);
  rewind(file);
  char buffer[8] = "keep";
  EXPECT_EQ(end, readTextLine(file, buffer, sizeof buffer));
  EXPECT_STREQ("keep", buffer);
  fclose(file);
}

// The hash starts at 5381 and takes h * 33 + byte: "abc" gives 177670, 5863208, then 193485963.
// Blanks inside or in front still count.
TEST(LineHashOf, Djb2WithoutTrailingWhiteSpace) {
  const struct {
    const char *text;
    uint32_t hash;
  } cases[] = {
      {"", 5381},
      {"abc", 193485963},
      {"abc  \t", 193485963},
      {"abc\r\n", 193485963},
      {" \t ", 5381},
      {"\xff", 5381u * 33 + 255},  // bytes count as 0 to 255, not negative
      {"a b", (5381u * 33 + 'a') * 33 * 33 + ' ' * 33 + 'b'},
  };
  for (const auto &c : cases) EXPECT_EQ(c.hash, lineHashOf(c.text)) << c.text;
  EXPECT_NE(lineHashOf("abc"), lineHashOf(" abc"));
  // Wraps modulo 2^32 rather than failing on long lines.
  std::string longLine(4000, 'z');
  // Unsigned 32-bit arithmetic wraps by definition, so this plain loop is a valid reference for
  // any length.
  uint32_t expected = 5381;
  for (char ch : longLine) expected = expected * 33 + uint8_t(ch);
  EXPECT_EQ(expected, lineHashOf(longLine.c_str()));
}

TEST(TrimBlanks, OnlyBlanksAndTabsAtBothEnds) {
  const struct {
    const char *text;
    const char *trimmed;
  } cases[] = {
      {"  a b\t ", "a b"}, {"", ""}, {" \t ", ""}, {"x", "x"}, {"\va\r ", "\va\r"},
  };
  for (const auto &c : cases) {
    // trimBlanks edits its argument in place, so each literal is copied to writable memory first.
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%s", c.text);
    trimBlanks(buffer);
    EXPECT_STREQ(c.trimmed, buffer) << '"' << c.text << '"';
  }
}

}  // namespace
