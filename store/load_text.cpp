// The window's words for each LoadResult, the text after "KAVRIN - " in the title.
#include <cstdio>

#include "store/data_file.h"
#include "store/load.h"

using enum LoadResult;

// Results with wording of their own return from the switch; the rest share the message at the end.
// The precisions keep the path from crowding out the words: 12 + 50 + 21 = 83 characters at most
// for a link, within statusTextSize.
void loadResultText(LoadResult result, int invalidLines, char *text, size_t size) {
  switch (result) {
    case ok: snprintf(text, size, "%s", ""); return;
    case linesSkipped: snprintf(text, size, "%d invalid line(s) skipped", invalidLines); return;
    case untrustedLink:
      snprintf(text, size, "Cannot open %.50s: another user's link", dataFilePath);
      return;
    case passwordNotGiven:
      snprintf(text, size, "%s", "The file's password was changed: press F5 to give it");
      return;
    case fileMissing:
    case notRegularFile:
    case unreadable:
    case pathTooLong: break;
  }
  snprintf(text, size, "Cannot open %.70s", dataFilePath);
}
