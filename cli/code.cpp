// code: the current code of one entry, as the code window computes it, digits only; or the
// next step's, as the code window shows it in the last part of a step. An HOTP account's code
// is that of its counter, raised in the file before the code is printed.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/code.h"
#include "otp/totp.h"
#include "otp/wipe.h"
#include "store/counter_raise.h"
#include "store/decimal.h"
#include "store/load.h"

namespace {
// A whole decimal number in range; exitUsage after the message otherwise.
int readNumber(const char *option, const char *text, long long low, long long high,
               long long *value) {
  if (text != nullptr && readWholeDecimal(text, low, high, value) == DecimalRead::ok) return exitOk;
  complain("%s wants a whole number from %lld to %lld", option, low, high);
  return exitUsage;
}

// The options that name a time or a step: an HOTP account's codes follow its counter instead.
constexpr uint32_t clockOptions = optAt | optNext | optWaitIfBelow;

// The code of the counter the file held, after the file holds the next one: of two programs
// raising the counter at once, one fails (the line check), so no code is printed twice, and a
// program stopped after the write leaves a counter never printed rather than one printed again.
int printCounterCode(const Request &request, int index) {
  const uint32_t refused = request.options & clockOptions;
  if (refused != 0) {
    char shown[printableSize];
    complain(counterClockText, printable(wholeName(index), shown),
             (refused & optAt) != 0     ? "--at"
             : (refused & optNext) != 0 ? "--next"
                                        : "--wait-if-below");
    return exitUsage;
  }
  Entry *entry = &entryTable.entries[index];
  uint64_t used = 0;
  const int status = reportRewrite(raiseCounter(entry, &used));
  if (status != exitOk) return status;
  char text[codeTextSize];
  codeTextAt(entry->algorithm, entry->secret, size_t(entry->secretLength), entry->digits, used,
             text);
  if ((request.options & optRemaining) != 0)
    printf("%s counter %llu\n", text, static_cast<unsigned long long>(used));
  else
    printf("%s\n", text);
  wipeBytes(text, sizeof text);
  return fflush(stdout) == 0 ? exitOk : exitFailed;
}
}  // namespace

int runCode(const Request &request) {
  long long at = 0, below = 0;
  const bool fixedTime = (request.options & optAt) != 0;
  const bool next = (request.options & optNext) != 0;
  int status = exitOk;
  // Waiting for a later step and asking for the next one at once: which step is meant?
  if (next && (request.options & optWaitIfBelow) != 0) {
    complain("--next and --wait-if-below do not go together");
    status = exitUsage;
  }
  if (status == exitOk && fixedTime)
    status = readNumber("--at", request.values[valueAt], 0, 4294967295LL, &at);
  if (status == exitOk && (request.options & optWaitIfBelow) != 0)
    status =
        readNumber("--wait-if-below", request.values[valueWaitIfBelow], 0, maxInterval, &below);
  if (status == exitOk) status = openEntries(request, keyForSecrets, true);
  int index = 0;
  if (status == exitOk) status = findEntry(request.operands[0], nameOrPrefix, &index);
  if (status != exitOk) return status;

  const Entry &entry = entryTable.entries[index];
  if (entry.counterBased) return printCounterCode(request, index);
  const auto codeAt = [&entry](uint32_t now) {
    return totpAt(entry.algorithm, entry.secret, size_t(entry.secretLength), entry.digits,
                  uint32_t(entry.interval), now);
  };
  uint32_t now = fixedTime ? uint32_t(at) : uint32_t(time(nullptr));
  // --remaining with --next: the seconds until the next code takes over.
  TotpCode code = next ? totpNextAt(entry.algorithm, entry.secret, size_t(entry.secretLength),
                                    entry.digits, uint32_t(entry.interval), now)
                       : codeAt(now);
  if (code.remaining < below) {
    // A code about to expire would reach the service too late; the next one lasts a whole
    // interval.
    now += code.remaining;
    if (!fixedTime) {
      sleep(code.remaining);
      const uint32_t later = uint32_t(time(nullptr));
      if (later > now) now = later;
    }
    code = codeAt(now);
  }
  if ((request.options & optRemaining) != 0)
    printf("%s %lu\n", code.text, static_cast<unsigned long>(code.remaining));
  else
    printf("%s\n", code.text);
  return fflush(stdout) == 0 ? exitOk : exitFailed;
}
