// Import: the text of URIs from wherever it comes, read, planned against the table, then
// taken through the editor (one account) or the import window (several).
#include "commands/import_commands.h"

#include <cstdio>
#include <cstring>

#include "commands/entry_commands.h"
#include "commands/file_key.h"
#include "commands/save_error.h"
#include "otp/wipe.h"
#include "qr/qr_code.h"
#include "store/entry.h"
#include "transfer/import_append.h"
#include "transfer/import_list.h"
#include "transfer/import_plan.h"
#include "transfer/import_text.h"
#include "transfer/uri_refusal.h"
#include "ui/file_dialog.h"
#include "ui/import_window.h"
#include "ui/modal.h"

ImportList importList;

namespace {
constexpr int maxScreens = 8;

// Large: kept out of the stack, and wiped after each import, since they hold secrets.
QrText qrTexts[maxQrTexts];
char importBuffer[maxQrTexts * (qrTextSize + 1)];  // the codes' texts, one a line

const FileQuestion pictureFile = {
    .save = false,
    .title = "Import a QR code",
    .types = "Pictures (*.png *.jpg *.jpeg)",
    .proposed = nullptr,
};

constexpr char noImageFoundText[] = "No QR code was found in the picture.";
// Follows the picture's name: the limits differ by format, the way out does not.
constexpr char tooBigText[] =
    "too big to look for a QR code in. Crop it to the code, or save it smaller, and try again.";

// One account: refused, present or without room says why; otherwise the editor.
CommandOutcome importOne(HWND owner, const ImportItem &item) {
  char text[160];
  switch (item.action) {
    case ImportAction::add: return editImportedEntry(owner, item.account);
    case ImportAction::alreadyPresent:
      snprintf(text, sizeof text, "This account is already in the list (same secret).");
      break;
    case ImportAction::noRoom: snprintf(text, sizeof text, "%s", listFullText); break;
    case ImportAction::refused:
      snprintf(text, sizeof text, "This account cannot be imported: %s.",
               uriRefusalText(item.refusal));
      break;
  }
  showError(owner, text);
  return nothingChanged;
}

CommandOutcome importMany(HWND owner) {
  if (!runImportWindow(owner, importList)) return nothingChanged;
  bool any = false;
  for (int i = 0; i < importList.count; i++) any |= importList.items[i].action == ImportAction::add;
  if (!any) return nothingChanged;
  showSaveError(owner, appendImported(importList));
  return {true, selectLast};
}

GreyImage greyImageOf(const PMGREYIMAGE &picture) {
  return GreyImage{picture.bits, int32_t(picture.cx), int32_t(picture.cy), int32_t(picture.cx)};
}

// Appends the texts of the codes found in a picture to importBuffer; how many there were.
int collectCodes(const PMGREYIMAGE &picture, size_t *used) {
  const int found = decodeQrCodes(greyImageOf(picture), qrTexts, maxQrTexts);
  for (int i = 0; i < found; i++) {
    const size_t length = strnlen(qrTexts[i].text, qrTextSize);
    if (*used + length + 1 >= sizeof importBuffer) break;
    memcpy(importBuffer + *used, qrTexts[i].text, length);
    *used += length;
    importBuffer[(*used)++] = '\n';
  }
  wipeBytes(qrTexts, sizeof qrTexts);
  return found;
}

CommandOutcome importPictures(HWND owner, PMGREYIMAGE *pictures, int count, PCSZ noneText) {
  size_t used = 0;
  int found = 0;
  for (int i = 0; i < count; i++) {
    found += collectCodes(pictures[i], &used);
    pmFreeGreyImage(&pictures[i]);
  }
  CommandOutcome outcome = nothingChanged;
  if (found == 0)
    showError(owner, noneText);
  else
    outcome = importText(owner, importBuffer, used);
  wipeBytes(importBuffer, sizeof importBuffer);
  return outcome;
}
}  // namespace

CommandOutcome importListed(HWND owner, bool oneInEditor) {
  // The accounts are sealed under the file's password, and planned against its table.
  const FileKey key = followFileKey(owner);
  CommandOutcome outcome = tableEmptied;
  if (key != FileKey::cancelled) {
    planImport(&importList, entryTable);
    const bool one = oneInEditor && importList.count == 1 && importList.more == 0;
    outcome = afterFollowing(key, one ? importOne(owner, importList.items[0]) : importMany(owner),
                             selectLast);
  }
  wipeBytes(&importList, sizeof importList);
  return outcome;
}

CommandOutcome importText(HWND owner, const char *text, size_t length) {
  readImportText(text, length, &importList);
  if (importList.count > 0) return importListed(owner, true);
  wipeBytes(&importList, sizeof importList);
  showError(owner, "No otpauth URI was found.");
  return nothingChanged;
}

// The clipboard's text is valid only while the clipboard is open, so it is taken into
// importBuffer first; of a text longer than that, the whole lines that fit.
CommandOutcome importPastedUri(HWND owner) {
  const HAB anchor = WinQueryAnchorBlock(owner);
  size_t length = 0;
  if (WinOpenClipbrd(anchor)) {
    const auto *text =
        reinterpret_cast<const char *>(uintptr_t(WinQueryClipbrdData(anchor, CF_TEXT)));
    length = text != nullptr ? strnlen(text, sizeof importBuffer) : 0;
    const void *lastLineEnd =
        length == sizeof importBuffer ? memrchr(text, '\n', length) : nullptr;
    if (lastLineEnd != nullptr) length = size_t(static_cast<const char *>(lastLineEnd) - text);
    if (length > 0) memcpy(importBuffer, text, length);
    WinCloseClipbrd(anchor);
  }
  if (length == 0) {
    showError(owner, "The clipboard holds no text. Copy an otpauth URI first.");
    return nothingChanged;
  }
  const CommandOutcome outcome = importText(owner, importBuffer, length);
  wipeBytes(importBuffer, sizeof importBuffer);
  return outcome;
}

CommandOutcome importClipboardImage(HWND owner) {
  PMGREYIMAGE picture{};
  if (!pmQueryClipboardImage(WinQueryAnchorBlock(owner), &picture)) {
    char text[256];
    if (pmLastImageTooBig())
      snprintf(text, sizeof text, "The clipboard's picture is %s", tooBigText);
    else
      snprintf(text, sizeof text,
               "The clipboard holds no picture. Take a screenshot of the QR code to the clipboard "
               "first.");
    showError(owner, text);
    return nothingChanged;
  }
  return importPictures(owner, &picture, 1, noImageFoundText);
}

CommandOutcome importImageFile(HWND owner) {
  char path[CCHMAXPATH];
  if (!askForFile(owner, pictureFile, path)) return nothingChanged;
  PMGREYIMAGE picture{};
  if (!pmLoadImageFile(path, &picture)) {
    char text[CCHMAXPATH + sizeof tooBigText + 16];
    if (pmLastImageTooBig())
      snprintf(text, sizeof text, "%s is %s", path, tooBigText);
    else
      snprintf(text, sizeof text, "Cannot read %s as a PNG or JPEG picture.", path);
    showError(owner, text);
    return nothingChanged;
  }
  return importPictures(owner, &picture, 1, noImageFoundText);
}

CommandOutcome importScreen(HWND owner) {
  PMGREYIMAGE screens[maxScreens]{};
  const LONG count = pmGrabScreens(screens, maxScreens);
  if (count <= 0) {
    showError(owner,
              "This desktop does not let programs read the screen. Take a screenshot of the QR "
              "code to the clipboard and use File > Import > QR code from clipboard image.");
    return nothingChanged;
  }
  return importPictures(owner, screens, int(count), "No QR code was found on the screen.");
}
