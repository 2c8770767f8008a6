// Raising an HOTP account's counter in its line.
#include "store/counter_raise.h"

#include <cstring>

#include "otp/wipe.h"
#include "store/sealed_field.h"
#include "store/text_line.h"

RewriteResult raiseCounter(Entry *entry, uint64_t *used) {
  if (!entry->counterBased) return RewriteResult::ok;
  // Equality is refused too, since the line would get counter + 1, which must not pass maxCounter.
  if (entry->counter >= maxCounter) return RewriteResult::counterAtEnd;
  KeptParts kept{};
  RewriteResult result = readKeptParts(entry->lineNumber, entry->lineHash, &kept);
  // The secret field as the file has it, up to the options.
  char *semicolon = strchr(kept.rest, ';');
  // Cutting at the first ';' drops the old options, which the newly formatted ones replace.
  if (semicolon != nullptr) *semicolon = '\0';
  char options[optionsTextSize];
  formatOptions({entry->algorithm, entry->digits, entry->interval, true, entry->counter + 1},
                options, sizeof options);
  char line[2 * keptPartSize];
  if (result == RewriteResult::ok &&
      !formatEntryLine(kept.name, strlen(kept.name), kept.rest, options, line, sizeof line))
    result = RewriteResult::lineTooLong;
  // The file takes the new counter before *used is set: with 41 stored, the line gets 42 and only
  // then is 41 handed out. A failed rewrite leaves *used and the entry as they were.
  if (result == RewriteResult::ok)
    result = rewriteLine(entry->lineNumber, entry->lineHash, false, line);
  if (result == RewriteResult::ok) {
    *used = entry->counter;
    entry->counter++;
    // Without the new hash, the next raise would compare the rewritten line with the old one.
    entry->lineHash = lineHashOf(line);
  }
  wipeBytes(line, sizeof line);
  wipeBytes(&kept, sizeof kept);
  return result;
}
