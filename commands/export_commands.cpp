// Show QR code, Copy URI and Export: an entry's URI built, then shown, copied or written.
#include "commands/export_commands.h"

#include <cstdio>

#include "commands/current_password.h"
#include "commands/file_key.h"
#include "otp/wipe.h"
#include "qr/qr_code.h"
#include "store/entry.h"
#include "transfer/export_file.h"
#include "transfer/otpauth_write.h"
#include "ui/clipboard.h"
#include "ui/file_dialog.h"
#include "ui/modal.h"
#include "ui/qr_window.h"

namespace {
constexpr char exportQuestion[] =
    "The exported file will hold every secret in the clear: whoever reads it can make your "
    "codes. Keep it safe and delete it once it has served.\n\nExport anyway?";

QrMatrix qrMatrix;  // large: kept out of the stack

// The URI of the entry at index, once the password in force is confirmed; false otherwise.
bool uriOfSelected(HWND owner, int index, char uri[otpauthUriSize]) {
  if (index < 0 || index >= entryTable.count || !confirmCurrentPassword(owner)) return false;
  if (writeOtpauthUri(entryTable.entries[index], uri, otpauthUriSize)) return true;
  showError(owner, "The URI of this entry is too long.");
  return false;
}

// The export file's name: never the entry file's.
PCSZ refuseEntryFile(PCSZ path) {
  static char text[CCHMAXPATH + 160];
  if (!exportWouldReplaceEntryFile(path)) return nullptr;
  exportResultText(ExportResult::isEntryFile, path, text, sizeof text);
  return text;
}

void showQrOfEntry(HWND owner, int index) {
  char uri[otpauthUriSize];
  if (!uriOfSelected(owner, index, uri)) return;
  if (encodeQrCode(uri, &qrMatrix)) {
    QrPicture picture{qrMatrix.size, qrMatrix.dark, {}};
    snprintf(picture.name, sizeof picture.name, "%s", entryTable.entries[index].name);
    openQrWindow(owner, picture);
  } else {
    showError(owner, "The URI of this entry does not fit in a QR code.");
  }
  wipeBytes(uri, sizeof uri);
  wipeBytes(&qrMatrix, sizeof qrMatrix);
}

void copyUriOfEntry(HWND owner, int index) {
  char uri[otpauthUriSize];
  if (!uriOfSelected(owner, index, uri)) return;
  if (!copyToClipboard(WinQueryAnchorBlock(owner), uri))
    showError(owner, "The URI could not be put on the clipboard.");
  wipeBytes(uri, sizeof uri);
}

// The file the accounts go to: never the entry file.
const FileQuestion exportFile = {
    .save = true,
    .title = "Export accounts",
    .types = "Text files (*.txt)",
    .proposed = "kavrin-export.txt",
    .refuse = refuseEntryFile,
};

void exportAllEntries(HWND owner) {
  const HWND frame = WinQueryWindow(owner, QW_PARENT);
  if (entryTable.count == 0) {
    showError(owner, "There is no entry to export.");
    return;
  }
  if (WinMessageBox(HWND_DESKTOP, frame, exportQuestion, "KAVRIN", 0,
                    MB_YESNO | MB_WARNING | MB_DEFBUTTON2 | MB_MOVEABLE) != MBID_YES)
    return;
  if (!confirmCurrentPassword(owner)) return;
  char path[CCHMAXPATH];
  if (!askForFile(owner, exportFile, path)) return;
  const ExportResult result = exportEntryUris(path);
  if (result != ExportResult::ok) {
    char text[CCHMAXPATH + 96];
    exportResultText(result, path, text, sizeof text);
    showError(owner, text);
  }
}
}  // namespace

// Each runs once the key follows the file: the secrets shown or written are the file's.
CommandOutcome showQrCode(HWND owner, int index) {
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  showQrOfEntry(owner, index);
  return afterFollowing(key, nothingChanged, index);
}

CommandOutcome copyUri(HWND owner, int index) {
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  copyUriOfEntry(owner, index);
  return afterFollowing(key, nothingChanged, index);
}

CommandOutcome exportEntries(HWND owner, int selection) {
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  exportAllEntries(owner);
  return afterFollowing(key, nothingChanged, selection);
}
