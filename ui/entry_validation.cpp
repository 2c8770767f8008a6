// Checking the editor's fields and turning them into the texts an entry line is built from.
#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "store/decimal.h"
#include "store/text_line.h"
#include "ui/entry_editor.h"
#include "ui/modal.h"

namespace {
constexpr char nameMissing[] = "Please enter a name.";
constexpr char nameInvalid[] =
    "A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.).";
constexpr char secretInvalid[] = "The secret is not valid base32 (letters A-Z and digits 2-7).";
constexpr char algorithmInvalid[] = "The algorithm must be SHA1, SHA256 or SHA512.";
constexpr char digitsInvalid[] = "The number of digits must be 6, 7 or 8.";
constexpr char intervalInvalid[] = "The interval must be 1 to 86400 seconds.";

// The values the options text describes; the defaults leave it empty.
struct EntryValues {
  int algorithm;
  long long digits;
  long long interval;
};

void readField(HWND client, ULONG id, char *text, LONG size) {
  text[0] = '\0';
  WinQueryWindowText(WinWindowFromID(client, id), size, text);
}

void readFields(HWND client) {
  readField(client, nameFieldId, entryForm.nameText, sizeof entryForm.nameText);
  readField(client, secretFieldId, entryForm.secretText, sizeof entryForm.secretText);
  readField(client, algorithmFieldId, entryForm.algorithmText, sizeof entryForm.algorithmText);
  readField(client, digitsFieldId, entryForm.digitsText, sizeof entryForm.digitsText);
  readField(client, intervalFieldId, entryForm.intervalText, sizeof entryForm.intervalText);
}

bool nameAcceptable(const char *name) {
  // A name kept as the file had it may hold anything the file allows; only a new or changed
  // name has to be typeable.
  if (strcmp(name, entryForm.initialName) == 0) return true;
  for (const char *c = name; *c != '\0'; c++)
    if (!isNameChar(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The field's text without blanks at its ends, in a copy: the field itself stays as typed.
void trimmedCopy(const char *text, char *copy, size_t size) {
  snprintf(copy, size, "%s", text);
  trimBlanks(copy);
}

bool parseAlgorithm(int *algorithm) {
  char text[sizeof entryForm.algorithmText];
  trimmedCopy(entryForm.algorithmText, text, sizeof text);
  for (char *c = text; *c != '\0'; c++)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
  static const struct {
    const char *text;
    int algorithm;
  } names[] = {{"", SHA1}, {"SHA1", SHA1}, {"SHA256", SHA256}, {"SHA512", SHA512}};
  for (const auto &name : names)
    if (strcmp(text, name.text) == 0) {
      *algorithm = name.algorithm;
      return true;
    }
  return false;
}

// An empty field means the default; otherwise the whole text must be one number in range.
bool parseNumber(const char *field, long long empty, long long low, long long high,
                 long long *value) {
  char text[16];
  trimmedCopy(field, text, sizeof text);
  if (text[0] == '\0') {
    *value = empty;
    return true;
  }
  return readWholeDecimal(text, low, high, value) == 0;
}

void writeOptionsText(const EntryValues &values) {
  entryForm.optionsText[0] = '\0';
  if (values.algorithm == SHA1 && values.digits == 6 && values.interval == 30) return;
  snprintf(entryForm.optionsText, sizeof entryForm.optionsText, "%s,%d,%lu",
           algorithmName(values.algorithm), int(values.digits),
           static_cast<unsigned long>(values.interval));
}

// Checks everything after the secret; 0 when all is well, else the faulty field's id.
ULONG checkOptions(EntryValues *values, const char **message) {
  if (!parseAlgorithm(&values->algorithm)) {
    *message = algorithmInvalid;
    return algorithmFieldId;
  }
  if (!parseNumber(entryForm.digitsText, 6, 6, 8, &values->digits)) {
    *message = digitsInvalid;
    return digitsFieldId;
  }
  if (!parseNumber(entryForm.intervalText, 30, 1, 86400, &values->interval)) {
    *message = intervalInvalid;
    return intervalFieldId;
  }
  return 0;
}
}  // namespace


void validateEntryForm(HWND client) {
  readFields(client);
  // Before the secret is normalised: what counts is whether the user touched the text shown.
  entryForm.secretAsShown = entryForm.initialSecret[0] != '\0' &&
                            strcmp(entryForm.secretText, entryForm.initialSecret) == 0;
  // A name left alone is saved as the file has it (the field may show only part of it), so it
  // is not checked; only an entry that exists has a secret to open the editor with.
  entryForm.nameAsShown =
      entryForm.initialSecret[0] != '\0' && strcmp(entryForm.nameText, entryForm.initialName) == 0;
  trimBlanks(entryForm.nameText);
  if (!entryForm.nameAsShown && entryForm.nameText[0] == '\0')
    return showErrorAndFocus(client, nameFieldId, nameMissing);
  if (!entryForm.nameAsShown && !nameAcceptable(entryForm.nameText))
    return showErrorAndFocus(client, nameFieldId, nameInvalid);

  uint8_t secret[64];
  int length = base32Decode(entryForm.secretText, secret, sizeof secret);
  if (length < 1) {
    wipeBytes(secret, sizeof secret);
    return showErrorAndFocus(client, secretFieldId, secretInvalid);
  }
  EntryValues values{};
  const char *message = nullptr;
  if (ULONG faulty = checkOptions(&values, &message); faulty != 0) {
    wipeBytes(secret, sizeof secret);
    return showErrorAndFocus(client, faulty, message);
  }

  // From here on the texts are the ones the entry line is built from.
  base32Encode(secret, length, entryForm.secretText);
  wipeBytes(secret, sizeof secret);
  writeOptionsText(values);
  entryForm.accepted = true;
  modalDone = true;
}
