// Replacing, deleting or appending lines of the entry file.
#include <cstring>

#include "store/rewrite.h"
#include "store/rewrite_files.h"
#include "store/text_line.h"

using enum RewriteResult;

namespace {
char rewriteLineBuffer[rewriteLineSize];  // global, not on the stack: lines of up to 4095 bytes

void writeLines(FILE *temp, const char *const *lines, int count) {
  for (int i = 0; i < count; i++) writeLine(temp, lines[i], strlen(lines[i]));
}

// lineNumber 0 appends newLines after the last line; otherwise the line at lineNumber, if it
// still hashes to lineHash, is replaced by newLines (or with deleteLine removed).
RewriteResult rewriteWith(int32_t lineNumber, uint32_t lineHash, bool deleteLine,
                          const char *const *newLines, int newCount) {
  FILE *entry = nullptr;
  FILE *temp = nullptr;
  RewriteResult rc = openRewriteFiles(&entry, &temp);
  if (rc != ok) return rc;
  char *line = rewriteLineBuffer;
  int32_t count = 0;
  KdfHeaderScan headers{};
  if (entry != nullptr) {  // a missing file reads as one without lines
    int length = 0;
    LineRead read = LineRead::end;
    while (rc == ok &&
           (read = readTextLine(entry, line, rewriteLineSize, &length)) != LineRead::end) {
      count++;
      scanKdfHeaderLine(line, size_t(length), &headers);
      if (read == LineRead::cut)  // a cut line cannot be written back whole, wherever it stands
        rc = lineTooLong;
      else if (count == lineNumber && lineHashOf(line) != lineHash)
        rc = fileChanged;
      else if (count == lineNumber && !deleteLine)
        writeLines(temp, newLines, newCount);
      else if (count != lineNumber)
        writeLine(temp, line, size_t(length));  // the bytes as read, a NUL inside included
    }
  }
  // A line sealed under the key of a header the file no longer has could never be opened.
  rc = checkHeaderScan(headers, rc);
  if (rc == ok && (lineNumber < 0 || lineNumber > count))
    rc = fileChanged;  // the line is no longer there
  else if (rc == ok && lineNumber == 0)
    writeLines(temp, newLines, newCount);  // before an end-of-file byte, to be read back
  if (entry != nullptr) {
    if (rc == ok) copyHiddenRest(entry, temp);
    rc = closeEntryFile(entry, rc);
  }
  return finishRewrite(temp, rc);
}
}  // namespace

RewriteResult rewriteLine(int32_t lineNumber, uint32_t lineHash, bool deleteLine,
                          const char *newLine) {
  return rewriteWith(lineNumber, lineHash, deleteLine, &newLine, 1);
}

RewriteResult appendLines(const char *const *newLines, int count) {
  return rewriteWith(0, 0, false, newLines, count);
}
