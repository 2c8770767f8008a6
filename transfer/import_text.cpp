// A pasted text of links, one a line, read into the list of an import.
#include "transfer/import_text.h"

#include <cstring>

#include "transfer/migration.h"
#include "transfer/otpauth_read.h"
#include "transfer/uri_text.h"

namespace {
// Counting '\r' as a blank lets the trim at a line's end also drop the CR of a CR LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
}  // namespace

void readImportText(const char *text, size_t length, ImportList *list) {
  list->count = 0;
  list->more = 0;
  const char *end = text + length;
  for (const char *at = text; at < end;) {
    const void *lf = memchr(at, '\n', size_t(end - at));
    const char *lineEnd = lf != nullptr ? static_cast<const char *>(lf) : end;
    const char *first = at;
    const char *last = lineEnd;
    // Moved on before any continue below, so skipped lines cannot stall the loop; a last line
    // without LF ends it.
    at = lineEnd < end ? lineEnd + 1 : end;
    while (first < last && isBlank(*first)) first++;
    while (last > first && isBlank(last[-1])) last--;
    if (first == last) continue;
    if (startsWithNoCase(first, last, "otpauth-migration:")) {
      readMigrationUri(first, size_t(last - first), list);
      continue;
    }
    ImportItem *item = addImportItem(list);
    // The full list has counted this account in more; reading goes on so later ones count too: 203
    // otpauth lines give count 200, more 3.
    if (item == nullptr) continue;
    item->refusal = readOtpauthUri(first, size_t(last - first), &item->account);
  }
}
