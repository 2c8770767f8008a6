// Checking the editor's fields by the entry rules, with the window's words for each fault, and
// turning the fields into the texts an entry line is built from.
#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry_rules.h"
#include "store/text_line.h"
#include "ui/entry_editor.h"
#include "ui/modal.h"

namespace {
// The window's words for each fault, and the field that takes the focus.
struct FaultText {
  EntryFault fault;
  ULONG field;
  const char *text;
};
const FaultText faultTexts[] = {
    {EntryFault::nameMissing, nameFieldId, "Please enter a name."},
    {EntryFault::nameCharacter, nameFieldId,
     "A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.)."},
    {EntryFault::nameTooLong, nameFieldId, "A name may hold at most 47 characters."},
    {EntryFault::secretNotBase32, secretFieldId,
     "The secret is not valid base32 (letters A-Z and digits 2-7)."},
    {EntryFault::algorithmUnknown, algorithmFieldId,
     "The algorithm must be SHA1, SHA256 or SHA512."},
    {EntryFault::digitsOutOfRange, digitsFieldId, "The number of digits must be 6, 7 or 8."},
    {EntryFault::intervalOutOfRange, intervalFieldId, "The interval must be 1 to 86400 seconds."},
    {EntryFault::steamFixed, digitsFieldId, steamFixedText},
    {EntryFault::counterOutOfRange, counterFieldId, counterOutOfRangeText},
    {EntryFault::steamCounter, counterFieldId, steamCounterText},
    {EntryFault::counterInterval, intervalFieldId, counterIntervalText},
};
static_assert(sizeof faultTexts / sizeof faultTexts[0] == size_t(entryFaultCount) - 1,
              "a text for every fault");
static_assert(maxNameLength == 47 && minDigits == 6 && maxDigits == 8 && minInterval == 1 &&
                  maxInterval == 86400,
              "the texts name the limits");

const FaultText *faultText(EntryFault fault) {
  for (const FaultText &each : faultTexts)
    if (each.fault == fault) return &each;
  return nullptr;
}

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
  readField(client, counterFieldId, entryForm.counterText, sizeof entryForm.counterText);
}

// The options as the fields hold them, checked in copies: the fields themselves stay as typed.
EntryFault checkOptionFields(EntryOptions *options) {
  char algorithm[sizeof entryForm.algorithmText];
  char digits[sizeof entryForm.digitsText];
  char interval[sizeof entryForm.intervalText];
  char counter[sizeof entryForm.counterText];
  snprintf(algorithm, sizeof algorithm, "%s", entryForm.algorithmText);
  snprintf(digits, sizeof digits, "%s", entryForm.digitsText);
  snprintf(interval, sizeof interval, "%s", entryForm.intervalText);
  snprintf(counter, sizeof counter, "%s", entryForm.counterText);
  return checkEntryOptions(optionGiven(algorithm), optionGiven(digits), optionGiven(interval),
                           optionGiven(counter), options);
}

void showFault(HWND client, EntryFault fault) {
  showErrorAndFocus(client, entryFaultField(fault), entryFaultText(fault));
}
}  // namespace

const char *entryFaultText(EntryFault fault) {
  const FaultText *found = faultText(fault);
  return found != nullptr ? found->text : "";
}

ULONG entryFaultField(EntryFault fault) {
  const FaultText *found = faultText(fault);
  return found != nullptr ? found->field : 0;
}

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
  // A name kept as the file had it may hold anything the file allows; only a new or changed
  // name has to be typeable.
  EntryFault fault = entryForm.nameAsShown
                         ? EntryFault::none
                         : checkEntryName(entryForm.nameText, entryForm.initialName);
  if (fault != EntryFault::none) return showFault(client, fault);

  uint8_t secret[maxSecretLength];
  int length = 0;
  fault = readEntrySecret(entryForm.secretText, secret, &length);
  EntryOptions options{};
  if (fault == EntryFault::none) fault = checkOptionFields(&options);
  if (fault != EntryFault::none) {
    wipeBytes(secret, sizeof secret);
    return showFault(client, fault);
  }

  // From here on the texts are the ones the entry line is built from.
  base32Encode(secret, length, entryForm.secretText);
  wipeBytes(secret, sizeof secret);
  formatOptions(options, entryForm.optionsText, sizeof entryForm.optionsText);
  entryForm.accepted = true;
  modalDone = true;
}
