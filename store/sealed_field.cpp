// An entry saved with its secret left as shown keeps the sealed field that the file has: the
// key in force may come from a mistyped password, and sealing the bytes it opened would put
// wrong bytes in place of the secret for good. The line is checked against the hash of the
// load, as the rewrite that follows checks it again, so the field kept is the one of the line
// that rewrite replaces.
#include "store/sealed_field.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/rewrite.h"
#include "store/rewrite_files.h"
#include "store/text_line.h"

namespace {
char sealedFieldLine[rewriteLineSize];  // the lines read on the way, plain secrets among them

// The field of an entry line, cut out in place; nullptr when the line has no ':'.
const char *secretFieldOf(char *line) {
  size_t n = strlen(line);
  while (n > 0 && strchr(" \t\r\n", line[n - 1]) != nullptr) line[--n] = '\0';
  char *colon = strrchr(line, ':');
  if (colon == nullptr) return nullptr;
  char *semicolon = strchr(colon + 1, ';');
  if (semicolon != nullptr) *semicolon = '\0';
  return colon + 1;
}

int findLine(FILE *file, int32_t lineNumber, uint32_t lineHash, char *field, size_t size) {
  int32_t count = 0;
  int read = 0;
  while ((read = readTextLine(file, sealedFieldLine, rewriteLineSize)) != 0) {
    if (++count < lineNumber) continue;
    if (read == 2) return lineTooLong;
    if (lineHashOf(sealedFieldLine) != lineHash) return fileChanged;
    const char *text = secretFieldOf(sealedFieldLine);
    if (text == nullptr) return fileChanged;
    if (text[0] != '$') return ok;  // plain: nothing to keep
    if (strlen(text) >= size) return lineTooLong;
    memcpy(field, text, strlen(text) + 1);
    return ok;
  }
  return ferror(file) ? readFailed : fileChanged;
}
}  // namespace

int readSealedField(int32_t lineNumber, uint32_t lineHash, char *field, size_t size) {
  field[0] = '\0';
  if (lineNumber < 1) return fileChanged;
  FILE *file = fopen(dataFilePath, "rb");
  if (file == nullptr) return errno == ENOENT ? fileChanged : readFailed;
  int result = findLine(file, lineNumber, lineHash, field, size);
  if (result == ok && ferror(file)) result = readFailed;
  fclose(file);
  wipeBytes(sealedFieldLine, sizeof sealedFieldLine);
  if (result != ok) field[0] = '\0';
  return result;
}
