// What the code window shows for an entry at a time: a function of those two alone.
#include <cstdio>

#include "otp/totp.h"
#include "ui/code_window.h"

void computeCodeView(const Entry &entry, uint32_t now, CodeView *view) {
  const uint32_t interval = static_cast<uint32_t>(entry.interval);  // at least 1 after loading
  const TotpCode code =
      totpAt(entry.algorithm, entry.secret, static_cast<size_t>(entry.secretLength), entry.digits,
             interval, now);
  view->remaining = code.remaining;
  // Red in the last sixth of the interval; intervals of 1 to 5 s never reach it.
  view->colour = view->remaining * 6 > interval ? SYSCLR_WINDOWSTATICTEXT : SYSCLR_ALERTTEXT;
  snprintf(view->codeText, sizeof view->codeText, "%s", code.text);
  // The longer group first when the count is odd; leading zeros count as characters.
  const int firstGroup = (entry.digits + 1) / 2;
  snprintf(view->codeRow, sizeof view->codeRow, "%.*s %s", firstGroup, view->codeText,
           view->codeText + firstGroup);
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
    snprintf(view->nextRow, sizeof view->nextRow, "next %.*s %s", firstGroup, view->nextText,
             view->nextText + firstGroup);
}
