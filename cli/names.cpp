// Names as kavrin-cli takes and prints them: whole, as the file holds them (the table keeps
// only their first 47 characters), and never with a character that could take over the
// terminal they are printed on.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "store/name_text.h"
#include "store/whole_names.h"

namespace {
const char *names[maxEntries];  // each entry's whole name, as readWholeNames last found them
}  // namespace

int readWholeNames() {
  // kavrin-cli's and the store's functions share the name; the store's reads the file.
  const RewriteResult result = ::readWholeNames(names);
  return reportRewrite(result);
}

const char *wholeName(int index) {
  return names[index] != nullptr ? names[index] : entryTable.entries[index].name;
}

const char *printable(const char *name, char text[printableSize]) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(name);
  const size_t length = strlen(name);
  size_t used = 0;
  for (size_t at = 0; at < length;) {
    const NameCharacter c = readNameCharacter(bytes + at, length - at);
    char escape[8];
    const char *piece = name + at;
    size_t pieceLength = size_t(c.length);
    if (!c.shown) {
      const bool byte = !c.wellFormed || c.value < 0x80;
      pieceLength = size_t(snprintf(escape, sizeof escape, byte ? "\\x%02x" : "\\u%04x",
                                    static_cast<unsigned>(c.value)));
      piece = escape;
    }
    if (used + pieceLength >= printableSize) break;
    memcpy(text + used, piece, pieceLength);
    used += pieceLength;
    at += size_t(c.length);
  }
  text[used] = '\0';
  return text;
}
