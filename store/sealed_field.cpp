// An entry saved with its secret left as shown keeps the sealed field that the file has: the
// key in force may come from a mistyped password, and sealing the bytes it opened would put
// wrong bytes in place of the secret for good. A name left as shown is kept the same way: the
// table holds only its first 47 characters, and the editor would trim or refuse what the file
// allows. The line is checked against the hash of the load, as the rewrite that follows
// checks it again, so the parts kept are those of the line that rewrite replaces.
#include "store/sealed_field.h"

#include <cstdio>
#include <cstring>

#include "otp/wipe.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/entry_line.h"
#include "store/rewrite.h"
#include "store/rewrite_files.h"
#include "store/text_line.h"

using enum RewriteResult;

namespace {
char sealedFieldLine[rewriteLineSize];  // the lines read on the way, plain secrets among them

void copyPart(const char *start, size_t length, char part[keptPartSize]) {
  memcpy(part, start, length);
  part[length] = '\0';
}

RewriteResult findLine(FILE *file, int32_t lineNumber, uint32_t lineHash, KeptParts *kept) {
  int32_t count = 0;
  LineRead read = LineRead::end;
  while ((read = readTextLine(file, sealedFieldLine, rewriteLineSize)) != LineRead::end) {
    if (++count < lineNumber) continue;
    if (read == LineRead::cut) return lineTooLong;
    if (lineHashOf(sealedFieldLine) != lineHash) return fileChanged;
    const EntryLine parts = splitEntryLine(sealedFieldLine, loaderLineLimit);
    if (parts.kind != entryLineEntry) return fileChanged;
    // Both parts lie within the first loaderLineLimit characters, so they fit.
    copyPart(sealedFieldLine, parts.nameEnd, kept->name);
    const char *field = sealedFieldLine + parts.fieldStart;
    const size_t length = parts.fieldEnd - parts.fieldStart;
    if (length > 0 && field[0] == '$')
      copyPart(field, length, kept->sealedField);  // a plain one is not kept
    copyPart(sealedFieldLine + parts.nameEnd + 1, parts.textEnd - parts.nameEnd - 1, kept->rest);
    return ok;
  }
  return ferror(file) ? readFailed : fileChanged;
}
}  // namespace

RewriteResult readKeptParts(int32_t lineNumber, uint32_t lineHash, KeptParts *parts) {
  parts->name[0] = '\0';
  parts->sealedField[0] = '\0';
  parts->rest[0] = '\0';
  if (lineNumber < 1) return fileChanged;
  if (dataFilePathTooLong) return pathTooLong;
  FILE *file = nullptr;
  switch (openEntryFile(dataFilePath, &file)) {
    case entryFileOpened: break;
    case entryFileMissing: return fileChanged;
    case entryFileNotRegular: return notRegularFile;
    default: return readFailed;
  }
  RewriteResult result = findLine(file, lineNumber, lineHash, parts);
  if (result == ok && ferror(file)) result = readFailed;
  fclose(file);
  wipeBytes(sealedFieldLine, sizeof sealedFieldLine);
  if (result != ok) {
    parts->name[0] = '\0';
    wipeBytes(parts->sealedField, sizeof parts->sealedField);
    wipeBytes(parts->rest, sizeof parts->rest);
  }
  return result;
}
