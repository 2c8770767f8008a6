// Show QR code, Copy URI and Export: an entry's URI built, then shown, copied or written.
#include "commands/export_commands.h"

#include <cstdio>
#include <cstring>

#include "commands/current_password.h"
#include "commands/file_key.h"
#include "commands/save_error.h"
#include "otp/wipe.h"
#include "qr/qr_code.h"
#include "store/entry.h"
#include "store/whole_names.h"
#include "transfer/export_file.h"
#include "transfer/otpauth_write.h"
#include "ui/clipboard.h"
#include "ui/file_dialog.h"
#include "ui/modal.h"
#include "ui/password_window.h"
#include "ui/qr_window.h"
#include "ui/wait_pointer.h"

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

// The same, as an Aegis vault.
const FileQuestion vaultFile = {
    .save = true,
    .title = "Export an Aegis vault",
    .types = "Aegis vaults (*.json)",
    .proposed = "kavrin-export.aegis.json",
    .refuse = refuseEntryFile,
};

constexpr char vaultPasswordTitle[] = "Password of the exported vault";
constexpr char vaultPasswordNote[] = "Leave both fields empty to export it in the clear.";

bool anyEntry(HWND owner) {
  if (entryTable.count > 0) return true;
  showError(owner, "There is no entry to export.");
  return false;
}

// Yes to the warning that the file will hold every secret in the clear.
bool clearExportAccepted(HWND owner) {
  return WinMessageBox(HWND_DESKTOP, WinQueryWindow(owner, QW_PARENT), exportQuestion, "KAVRIN",
                       0, MB_YESNO | MB_WARNING | MB_DEFBUTTON2 | MB_MOVEABLE) == MBID_YES;
}

void showExportError(HWND owner, ExportResult result, const char *path) {
  if (result == ExportResult::ok) return;
  char text[CCHMAXPATH + 96];
  exportResultText(result, path, text, sizeof text);
  showError(owner, text);
}

void exportAllEntries(HWND owner) {
  if (!anyEntry(owner) || !clearExportAccepted(owner) || !confirmCurrentPassword(owner)) return;
  char path[CCHMAXPATH];
  if (!askForFile(owner, exportFile, path)) return;
  showExportError(owner, exportEntryUris(path), path);
}

// The vault's password (in passwordText, wiped on every way out) comes before the save dialog:
// an empty one brings the warning first, as the links' export gives it before its dialog.
void exportVaultUnderTypedPassword(HWND owner) {
  const size_t length = strnlen(passwordText, sizeof passwordText - 1);
  char path[CCHMAXPATH] = "";
  ExportResult result = ExportResult::ok;
  RewriteResult named = RewriteResult::ok;
  if ((length > 0 || clearExportAccepted(owner)) && askForFile(owner, vaultFile, path)) {
    // The table keeps 47 characters of a name; the vault gets the names the file holds.
    const char *names[maxEntries];
    named = readWholeNames(names);
    const WaitPointer wait;  // the slot's scrypt holds the thread
    if (named == RewriteResult::ok) result = exportAegisVault(path, names, passwordText, length);
  }
  wipeBytes(passwordText, sizeof passwordText);
  showSaveError(owner, named);
  showExportError(owner, result, path);
}

void exportVault(HWND owner) {
  if (!anyEntry(owner) || !confirmCurrentPassword(owner)) return;
  if (!runPasswordWindow(owner, true, vaultPasswordTitle, vaultPasswordNote, true)) return;
  exportVaultUnderTypedPassword(owner);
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

CommandOutcome exportAegis(HWND owner, int selection) {
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  exportVault(owner);
  return afterFollowing(key, nothingChanged, selection);
}
