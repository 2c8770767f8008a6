// New, Modify and Delete: the editor or a question, the rewrite of one line, the reload.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/code.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "store/entry.h"
#include "store/entry_rules.h"
#include "commands/entry_commands.h"
#include "commands/file_key.h"
#include "commands/save_error.h"
#include "store/load.h"
#include "store/name_text.h"
#include "store/rewrite.h"
#include "store/sealed_field.h"
#include "transfer/account.h"
#include "transfer/import_append.h"
#include "ui/entry_editor.h"
#include "ui/modal.h"
#include "vault/master_key.h"

using enum RewriteResult;

namespace {
// The longest line built: a name and a sealed field kept as the file has them (each at most
// 510 characters, the loader reads no more of a line), ":", ";" and 39 of options.
constexpr int lineSize = 2 * keptPartSize + 40;
static_assert(keptPartSize >= sealedTextSize);  // a new sealed field is "$" and 122 characters
constexpr int questionSize = 96;

// The option fields show every value, the defaults too, Steam's fixed 5 and 30 among them; an
// HOTP account shows its counter and no interval, a TOTP account an empty counter.
void formOptions(const EntryOptions &options) {
  snprintf(entryForm.algorithmText, sizeof entryForm.algorithmText, "%s",
           codeAlgorithmName(options.algorithm));
  snprintf(entryForm.digitsText, sizeof entryForm.digitsText, "%d", int(options.digits));
  snprintf(entryForm.intervalText, sizeof entryForm.intervalText, "%lu",
           static_cast<unsigned long>(options.interval));
  entryForm.counterText[0] = '\0';
  if (options.counterBased) {
    entryForm.intervalText[0] = '\0';
    snprintf(entryForm.counterText, sizeof entryForm.counterText, "%llu",
             static_cast<unsigned long long>(options.counter));
  }
}

void formForNewEntry() {
  entryForm = EntryForm{};
  formOptions(defaultOptions);
}

// The editor always shows a secret in canonical base32, also when the file holds it sealed.
void formForEntry(const Entry &entry) {
  entryForm = EntryForm{};
  snprintf(entryForm.nameText, sizeof entryForm.nameText, "%s", entry.name);
  snprintf(entryForm.initialName, sizeof entryForm.initialName, "%s", entry.name);
  base32Encode(entry.secret, entry.secretLength, entryForm.secretText);
  static_assert(sizeof entryForm.initialSecret == sizeof entryForm.secretText);
  memcpy(entryForm.initialSecret, entryForm.secretText, sizeof entryForm.initialSecret);
  formOptions({entry.algorithm, entry.digits, entry.interval, entry.counterBased, entry.counter});
}

// The entry line of the accepted form. While a master key is loaded the secret goes into the
// file sealed, never as plain base32. A secret left as shown keeps the sealed field of its
// line byte for byte: the key in force may come from a mistyped password, and sealing the
// bytes it opened would lose the real secret. A name left as shown keeps the line's name byte
// for byte. A RewriteResult; the line is built only on ok, noRandomSource when the secret
// could not be sealed, and lineTooLong when the loader would no longer read the line whole.
RewriteResult buildEntryLine(int32_t lineNumber, uint32_t lineHash, const char *importedName,
                             char *line) {
  KeptParts kept{};
  const bool keepSealed = keyState.encryptionEnabled && entryForm.secretAsShown;
  RewriteResult result = ok;
  if (lineNumber != 0 && (keepSealed || entryForm.nameAsShown))
    result = readKeptParts(lineNumber, lineHash, &kept);
  const char *name = entryForm.nameAsShown && lineNumber != 0 ? kept.name : entryForm.nameText;
  size_t nameLength = strlen(name);
  if (importedName != nullptr && strcmp(entryForm.nameText, entryForm.initialName) == 0) {
    // The field shows what it holds of the name the service gave; left alone, the line keeps
    // that name whole, as an import of several accounts does.
    uint8_t secret[maxSecretLength];
    const int secretLength = base32Decode(entryForm.secretText, secret, sizeof secret);
    wipeBytes(secret, sizeof secret);
    name = importedName;
    nameLength = importedNameLength(name, secretLength, entryForm.optionsText);
  }
  const char *secretField = entryForm.secretText;
  if (result == ok && keyState.encryptionEnabled) {
    if (!keepSealed) wipeBytes(kept.sealedField, sizeof kept.sealedField);
    if (kept.sealedField[0] == '\0') {  // new, changed, or plain in the file
      uint8_t secret[maxSecretLength];
      int length = base32Decode(entryForm.secretText, secret, sizeof secret);
      if (!sealSecret(secret, length, entryForm.nameText, kept.sealedField))
        result = noRandomSource;
      wipeBytes(secret, sizeof secret);
    }
    secretField = kept.sealedField;
  }
  if (result == ok &&
      !formatEntryLine(name, nameLength, secretField, entryForm.optionsText, line, lineSize))
    result = lineTooLong;
  wipeBytes(&kept, sizeof kept);
  return result;
}

// Nothing of the secret stays in the form once the editor is done with it.
void wipeFormSecret() {
  wipeBytes(entryForm.secretText, sizeof entryForm.secretText);
  wipeBytes(entryForm.initialSecret, sizeof entryForm.initialSecret);
}

// An imported account fills the fields as the user would have typed them. Its name counts as
// the one the editor opened with, so that a name the service chose (blanks, a colon, letters
// beyond ASCII) is taken untouched, while a name the user then changes is tested as usual.
void formForImport(const ImportedAccount &account) {
  entryForm = EntryForm{};
  // As much of the name as the field holds, without splitting a character or ending in blanks.
  const size_t shown = withoutTrailingBlanks(
      account.name, cutLength(account.name, strlen(account.name), sizeof entryForm.nameText - 1));
  snprintf(entryForm.nameText, sizeof entryForm.nameText, "%.*s", int(shown), account.name);
  snprintf(entryForm.initialName, sizeof entryForm.initialName, "%s", entryForm.nameText);
  base32Encode(account.secret, account.secretLength, entryForm.secretText);
  formOptions(optionsOf(account));
}

// The editor over the form, then the line written: index -1 appends (imported, when given,
// fills the form), otherwise that entry is modified.
CommandOutcome editUnderKeyInForce(HWND owner, int index, const ImportedAccount *imported) {
  bool isNew = index < 0;
  if (isNew && entryTable.count >= maxEntries) {
    showError(owner, listFullText);
    return nothingChanged;
  }
  if (!isNew && index >= entryTable.count) return nothingChanged;

  int32_t lineNumber = 0;  // 0 appends
  uint32_t lineHash = 0;
  if (isNew && imported != nullptr) {
    formForImport(*imported);
  } else if (isNew) {
    formForNewEntry();
  } else {
    formForEntry(entryTable.entries[index]);
    lineNumber = entryTable.entries[index].lineNumber;
    lineHash = entryTable.entries[index].lineHash;
  }
  if (!runEntryEditor(owner, isNew)) {
    // Nothing is written, but the form may still hold the secret the editor showed.
    wipeFormSecret();
    return nothingChanged;
  }

  char line[lineSize];
  RewriteResult result =
      buildEntryLine(lineNumber, lineHash, imported != nullptr ? imported->name : nullptr, line);
  wipeFormSecret();
  if (result == ok) result = rewriteLine(lineNumber, lineHash, 0, line);
  wipeBytes(line, sizeof line);
  showSaveError(owner, result);
  // Whatever the write did, the list shows the file as it now is.
  return {true, isNew ? selectLast : index};
}

// The key follows the file first: a new or changed secret must be sealed under its password.
CommandOutcome runEditor(HWND owner, int index, const ImportedAccount *imported) {
  const FileKey key = followFileKey(owner);
  if (key == FileKey::cancelled) return tableEmptied;
  return afterFollowing(key, editUnderKeyInForce(owner, index, imported),
                        index < 0 ? selectLast : index);
}
}  // namespace

CommandOutcome editEntry(HWND owner, int index) { return runEditor(owner, index, nullptr); }

CommandOutcome editImportedEntry(HWND owner, const ImportedAccount &account) {
  return runEditor(owner, -1, &account);
}

CommandOutcome deleteEntry(HWND owner, int index) {
  if (index < 0 || index >= entryTable.count) return nothingChanged;
  const Entry &entry = entryTable.entries[index];
  char question[questionSize];
  snprintf(question, sizeof question, "Delete the entry \"%s\"?", entry.name);
  ULONG answer = WinMessageBox(HWND_DESKTOP, WinQueryWindow(owner, QW_PARENT), question, "KAVRIN",
                               0, MB_YESNO | MB_QUERY | MB_MOVEABLE);
  if (answer != MBID_YES) return nothingChanged;
  RewriteResult result = rewriteLine(entry.lineNumber, entry.lineHash, true, "");
  showSaveError(owner, result);
  return {true, index};
}
