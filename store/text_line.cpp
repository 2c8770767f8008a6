// Reading the entry file's lines, and the small text routines of the store.
#include "store/text_line.h"

#include <cstring>

namespace {
constexpr int endOfFileByte = 0x1A;  // Ctrl-Z: files from old editors end with it

// A CR is dropped and the byte after it is taken as it is, so of CR CR the second stays.
// Unlocked: a file being read is the reader's alone, and taking the stream's lock for every
// byte was the largest part of reading it.
int nextByte(FILE *file) {
  int c = getc_unlocked(file);
  if (c == '\r') c = getc_unlocked(file);
  return c;
}

int isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

LineRead readTextLine(FILE *file, char *buffer, int size, int *length) {
  int c = nextByte(file);
  if (c == EOF) return LineRead::end;
  if (c == endOfFileByte) {
    // Pushed back, so that every later call meets it again at a line start: nothing after it
    // is ever read.
    ungetc(c, file);
    return LineRead::end;
  }
  int stored = 0;
  int cut = 0;
  int heldCr = 0;  // a CR that did not fit: harmless if it turns out to be the line's last byte
  while (c != EOF && c != '\n' && c != endOfFileByte) {
    if (stored < size - 1 && !heldCr)
      buffer[stored++] = char(c);
    else if (c == '\r' && !heldCr && !cut)
      heldCr = 1;
    else
      cut = 1;
    c = nextByte(file);
  }
  // The second CR of a CR CR pair before the line end is no part of the text.
  if (!(heldCr && !cut) && stored > 0 && buffer[stored - 1] == '\r') stored--;
  buffer[stored] = '\0';
  if (length != nullptr) *length = stored;
  return cut ? LineRead::cut : LineRead::whole;
}

uint32_t lineHashOf(const char *text) {
  size_t n = strlen(text);
  while (n > 0 && (isBlank(text[n - 1]) || text[n - 1] == '\r' || text[n - 1] == '\n')) n--;
  uint32_t hash = 5381;  // djb2
  for (size_t i = 0; i < n; i++) hash = hash * 33 + uint8_t(text[i]);
  return hash;
}

void trimBlanks(char *text) {
  size_t start = 0;
  while (isBlank(text[start])) start++;
  size_t n = strlen(text + start);
  memmove(text, text + start, n + 1);
  while (n > 0 && isBlank(text[n - 1])) text[--n] = '\0';
}
