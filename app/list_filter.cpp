// The filter typed into the main window's list: the text, which names it lets through, and the
// line under the list that shows it.
#include <cstdio>
#include <cstring>

#include "app/main_window.h"

HWND filterLine;

namespace {
// The typed text as UTF-8. No name holds more than maxNameLength bytes, so no longer text
// could match one.
char filterText[maxFilterLength + 1];
size_t filterLength;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The bytes of a UTF-16 unit (the layer's WM_CHAR character) as UTF-8; 0 for a surrogate.
size_t utf8Of(USHORT character, char bytes[3]) {
  if (character < 0x80) {
    bytes[0] = char(character);
    return 1;
  }
  if (character < 0x800) {
    bytes[0] = char(0xC0 | (character >> 6));
    bytes[1] = char(0x80 | (character & 0x3F));
    return 2;
  }
  if (character >= 0xD800 && character <= 0xDFFF) return 0;
  bytes[0] = char(0xE0 | (character >> 12));
  bytes[1] = char(0x80 | ((character >> 6) & 0x3F));
  bytes[2] = char(0x80 | (character & 0x3F));
  return 3;
}
}  // namespace

bool filterOn() { return filterLength > 0; }

// ASCII letters match either case; any other byte only itself, so a non-ASCII letter
// ("ü") matches its own case alone.
bool nameMatchesFilter(const Entry &entry) {
  const size_t length = strlen(entry.name);
  if (filterLength > length) return false;
  for (size_t start = 0; start + filterLength <= length; start++) {
    size_t i = 0;
    while (i < filterLength && lowerAscii(entry.name[start + i]) == lowerAscii(filterText[i])) i++;
    if (i == filterLength) return true;
  }
  return false;
}

bool addToFilter(USHORT character) {
  char bytes[3];
  const size_t n = utf8Of(character, bytes);
  if (n == 0 || filterLength + n > maxFilterLength) return false;
  memcpy(filterText + filterLength, bytes, n);
  filterLength += n;
  filterText[filterLength] = '\0';
  return true;
}

// A whole character: the UTF-8 continuation bytes go with their lead.
void takeBackFromFilter() {
  while (filterLength > 0) {
    const unsigned char last = static_cast<unsigned char>(filterText[--filterLength]);
    if ((last & 0xC0) != 0x80) break;
  }
  filterText[filterLength] = '\0';
}

void clearFilter() {
  filterLength = 0;
  filterText[0] = '\0';
}

void showFilterLine(int shown) {
  char text[filterLineSize];
  if (shown > 0)
    snprintf(text, sizeof text, "Find: %s", filterText);
  else
    snprintf(text, sizeof text, "Find: %s - no name contains it", filterText);
  WinSetWindowText(filterLine, text);
}
