// What the code window shows for an entry at a time, or at the counter it used: a function of
// those alone.
#include <cstdio>

#include "otp/code.h"
#include "otp/totp.h"
#include "ui/code_window.h"

// The longer group first when the count is odd; leading zeros count as characters. Steam's
// five characters stay one group: they are no number to read in halves.
static void groupCode(const Entry &entry, const char *prefix, const char *code, char *row,
                      size_t size) {
  if (entry.algorithm == STEAM) {
    snprintf(row, size, "%s%s", prefix, code);
    return;
  }
  const int firstGroup = (entry.digits + 1) / 2;
  snprintf(row, size, "%s%.*s %s", prefix, firstGroup, code, code + firstGroup);
}

void computeCodeView(const Entry &entry, uint32_t now, CodeView *view) {
  const uint32_t interval = static_cast<uint32_t>(entry.interval);  // at least 1 after loading
  const TotpCode code =
      totpAt(entry.algorithm, entry.secret, static_cast<size_t>(entry.secretLength), entry.digits,
             interval, now);
  view->remaining = code.remaining;
  // Red in the last sixth of the interval; intervals of 1 to 5 s never reach it.
  view->colour = view->remaining * 6 > interval ? SYSCLR_WINDOWSTATICTEXT : SYSCLR_ALERTTEXT;
  snprintf(view->codeText, sizeof view->codeText, "%s", code.text);
  groupCode(entry, "", view->codeText, view->codeRow, sizeof view->codeRow);
  snprintf(view->remainingRow, sizeof view->remainingRow, "%lu s remaining",
           static_cast<unsigned long>(view->remaining));
  // The next code only while the current one is about to expire: earlier, a service would
  // refuse it for a long while yet.
  const TotpCode next =
      totpNextAt(entry.algorithm, entry.secret, static_cast<size_t>(entry.secretLength),
                 entry.digits, interval, now);
  snprintf(view->nextText, sizeof view->nextText, "%s", next.text);
  view->showsNext = view->colour == SYSCLR_ALERTTEXT;
  view->nextRow[0] = '\0';
  if (view->showsNext)
    groupCode(entry, "next ", view->nextText, view->nextRow, sizeof view->nextRow);
}

// An HOTP code does not expire with the clock: nothing red, no next code (showing it would
// spend a counter the line does not say is spent), the counter where the seconds would be.
void computeCounterCodeView(const Entry &entry, uint64_t counter, CodeView *view) {
  *view = CodeView{};
  view->colour = SYSCLR_WINDOWSTATICTEXT;
  char text[codeTextSize];
  codeTextAt(entry.algorithm, entry.secret, static_cast<size_t>(entry.secretLength), entry.digits,
             counter, text);
  snprintf(view->codeText, sizeof view->codeText, "%s", text);
  groupCode(entry, "", view->codeText, view->codeRow, sizeof view->codeRow);
  snprintf(view->remainingRow, sizeof view->remainingRow, "counter %llu",
           static_cast<unsigned long long>(counter));
}
