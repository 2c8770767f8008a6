// The user's message for each RewriteResult.
#include <cstdio>

#include "store/data_file.h"
#include "store/rewrite.h"

using enum RewriteResult;

// Each case is one snprintf into the caller's buffer, which cuts the text at size and ends it with
// a NUL as long as size is at least 1. Paths are capped by %.100s, so a long one cannot push the
// rest of the sentence out of the 400 bytes that showSaveError passes.
void rewriteResultText(RewriteResult result, char *text, size_t size) {
  switch (result) {
    case ok: snprintf(text, size, "%s", ""); break;
    case fileChanged:
      snprintf(text, size, "%s",
               "The file was changed by another program. Press F5 to reload it, then try again.");
      break;
    case lineTooLong:
      snprintf(text, size, "%s", "The file contains a line that is too long to edit safely.");
      break;
    case replaceFailed:
      snprintf(text, size, "Could not replace %.100s. Nothing was changed.", dataFilePath);
      break;
    case readFailed: snprintf(text, size, "Could not read %.100s.", dataFilePath); break;
    case notRegularFile:
      snprintf(text, size,
               "%.100s is not a regular file. KAVRIN reads and writes only regular files.",
               dataFilePath);
      break;
    // Names tempFilePath, not the entry file: that is the one the user has to look at.
    case tempFileInTheWay:
      snprintf(text, size,
               "Another file is in the way at %.100s. Find out where it comes from and remove it, "
               "then try again.",
               tempFilePath);
      break;
    case sealedWithoutKey:
      snprintf(
          text, size, "%s",
          "The file holds sealed secrets that no password given at start-up can open (its #KDF "
          "line is missing or not understood). A new password would make them unreadable for "
          "good, so nothing was changed.");
      break;
    case pathTooLong:
      snprintf(text, size, "%s", "The path of the entry file is longer than 259 characters.");
      break;
    case noRandomSource:
      snprintf(text, size, "%s",
               "No random bytes could be obtained from the system; nothing was sealed or written.");
      break;
    // rewriteAllSealed sets this before it calls checkHeaderScan, which keeps a result that is not
    // ok, so this text wins over that of fileChanged.
    case severalHeaders:
      snprintf(text, size, "%s",
               "The file holds more than one #KDF line, with different salts (two files joined?). "
               "A new password would make the secrets sealed under all but the first unreadable "
               "for good, so nothing was changed. Keep one #KDF line and the secrets sealed "
               "under it.");
      break;
    case sealedInHiddenRest:
      snprintf(text, size, "%s",
               "The file holds sealed secrets after an end-of-file mark (Ctrl-Z) at the start of "
               "a line, which KAVRIN does not read. A new password would make them unreadable "
               "for good, so nothing was changed.");
      break;
    case untrustedLink:
      snprintf(text, size,
               "%.100s is a link that another user made in a folder that all users may write "
               "to. KAVRIN does not follow it.",
               dataFilePath);
      break;
    case fileBusy:
      snprintf(text, size,
               "Another program is saving %.100s and does not finish. Nothing was changed; try "
               "again in a moment.",
               dataFilePath);
      break;
    case backupFailed:
      snprintf(text, size, "Could not keep the file as it was in %.100s. Nothing was changed.",
               backupFilePath);
      break;
    // The number is 2^63 - 1, the largest signed 64-bit value; one more step would overflow.
    case counterAtEnd:
      snprintf(text, size, "%s",
               "The account's counter is at its end (9223372036854775807): it gives no more "
               "codes.");
      break;
    // Because of this default, the compiler need not warn when a new RewriteResult has no case
    // here; it would be shown as a failed write.
    default:  // writeFailed and any value without a text of its own
      snprintf(text, size, "%s", "Could not write the file.");
      break;
  }
}

// Fits only after a rewrite that asked openRewriteFiles for a copy, as rewriteAllSealed does;
// rewriteLine and appendLines make none. The copy has the old bytes, so its sealed secrets still
// need the old password.
void backupCopyText(char *text, size_t size) {
  snprintf(text, size,
           "The file as it was before the change is kept in %.100s, under the old password. "
           "Delete it once the new password opens your accounts.",
           backupFilePath);
}
