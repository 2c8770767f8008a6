// What an entry may hold: limits, algorithm names, the options text, the entry line, and the
// check of typed fields.
#include "store/entry_rules.h"

#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/decimal.h"
#include "store/entry_line.h"
#include "store/text_line.h"

namespace {
// Turns the text of an entry's fields into checked values and back again. The parse functions
// leave their output alone on failure; formatOptions and formatEntryLine write the values out as
// the text of a line. Options read from a line and options typed by a person go through the same
// parse functions, and both end in checkOptionsTogether, which judges the pieces against each
// other. The algorithm has to be read first, because the limits of digits and interval depend on
// it.
const int algorithms[] = {SHA1, SHA256, SHA512, STEAM};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// ASCII case only: a locale's folding could make some other byte equal a letter of a name.
bool sameNoCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (upper(*a) != upper(*b)) return false;
  // At least one text has ended here, so this is true only when both have: "SHA1" against "SHA12"
  // compares NUL with "2" and fails.
  return *a == *b;
}

// The cast below relies on low and high fitting int32_t, as 86400 does.
bool readNumber(const char *text, long long low, long long high, int32_t *out) {
  long long value = 0;
  if (readWholeDecimal(text, low, high, &value) != DecimalRead::ok) return false;
  *out = int32_t(value);
  return true;
}
}  // namespace

bool parseAlgorithmName(const char *text, int32_t *algorithm) {
  for (int a : algorithms)
    if (sameNoCase(text, codeAlgorithmName(a))) {
      *algorithm = a;
      return true;
    }
  return false;
}

bool parseDigits(const char *text, int32_t *digits) {
  return readNumber(text, minDigits, maxDigits, digits);
}

bool parseInterval(const char *text, int32_t *interval) {
  return readNumber(text, minInterval, maxInterval, interval);
}

bool parseDigitsFor(int32_t algorithm, const char *text, int32_t *digits) {
  // Low and high are the same number, so for Steam only that one passes.
  if (algorithm == STEAM) return readNumber(text, steamDigits, steamDigits, digits);
  return parseDigits(text, digits);
}

bool parseIntervalFor(int32_t algorithm, const char *text, int32_t *interval) {
  if (algorithm == STEAM) return readNumber(text, steamInterval, steamInterval, interval);
  return parseInterval(text, interval);
}

bool parseCounter(const char *text, uint64_t *counter) {
  uint64_t value = 0;
  int digits = 0;
  for (const char *p = text; *p != '\0'; p++, digits++) {
    // Stopping at a twentieth digit keeps value from overflowing: 19 nines are still below 2^64,
    // and the test after the loop refuses what exceeds maxCounter. Leading zeros count too, so
    // twenty zeros are refused.
    if (*p < '0' || *p > '9' || digits == 19) return false;  // 19 digits hold maxCounter
    value = value * 10 + uint64_t(*p - '0');
  }
  if (digits == 0 || value > maxCounter) return false;
  *counter = value;
  return true;
}

bool parseCounterPiece(const char *text, uint64_t *counter) {
  const char *equals = strchr(text, '=');
  if (equals == nullptr) return false;
  const char *key = text, *keyEnd = equals;
  while (key < keyEnd && isBlankChar(*key)) key++;
  while (keyEnd > key && isBlankChar(keyEnd[-1])) keyEnd--;
  // The length is tested first, so key[0] to key[3] are read only when four characters stand
  // before the "=".
  if (keyEnd - key != 4 || upper(key[0]) != 'H' || upper(key[1]) != 'O' || upper(key[2]) != 'T' ||
      upper(key[3]) != 'P')
    return false;
  const char *value = equals + 1;
  while (isBlankChar(*value)) value++;
  size_t length = strlen(value);
  while (length > 0 && isBlankChar(value[length - 1])) length--;
  char number[21];  // more digits than maxCounter has are refused anyway
  // parseCounter takes no blanks and text is const, so the trimmed digits are copied; up to 20
  // characters fit beside the NUL.
  if (length >= sizeof number) return false;
  memcpy(number, value, length);
  number[length] = '\0';
  return parseCounter(number, counter);
}

EntryFault checkOptionsTogether(EntryOptions *options, bool intervalGiven) {
  // Tested before the interval, so Steam with both a counter and a step is reported as
  // steamCounter.
  if (options->algorithm == STEAM && options->counterBased) return EntryFault::steamCounter;
  if (options->counterBased && intervalGiven) return EntryFault::counterInterval;
  // When only "STEAM" was given, digits still holds the default 6; the fixed values replace it
  // here.
  if (options->algorithm == STEAM) {
    options->digits = steamDigits;
    options->interval = steamInterval;
  }
  return EntryFault::none;
}

// The result points into text itself. For a piece of blanks, nullptr lets parseEntryOptions skip
// the parsing and leave intervalGiven false.
const char *optionGiven(char *text) {
  trimBlanks(text);
  return text[0] != '\0' ? text : nullptr;
}

void formatOptions(const EntryOptions &options, char *text, size_t size) {
  const bool defaults = options.algorithm == defaultOptions.algorithm &&
                        options.digits == defaultOptions.digits &&
                        options.interval == defaultOptions.interval && !options.counterBased;
  // Steam comes first and needs only its name, since checkOptionsTogether restores its fixed
  // values on reading. The counter form leaves the step empty because a step beside a counter is
  // refused as counterInterval. SHA1 with 8 digits and 30 seconds is no default and gives
  // "SHA1,8,30".
  if (options.algorithm == STEAM)
    snprintf(text, size, "%s", codeAlgorithmName(STEAM));
  else if (options.counterBased)
    snprintf(text, size, "%s,%d,,hotp=%llu", algorithmName(options.algorithm),
             int(options.digits), static_cast<unsigned long long>(options.counter));
  else if (defaults)
    snprintf(text, size, "%s", "");
  else
    snprintf(text, size, "%s,%d,%lu", algorithmName(options.algorithm), int(options.digits),
             static_cast<unsigned long>(options.interval));
}

bool formatEntryLine(const char *name, size_t nameLength, const char *secretField,
                     const char *options, char *line, size_t size) {
  const bool hasOptions = options != nullptr && options[0] != '\0';
  const int length = snprintf(line, size, "%.*s:%s%s%s", int(nameLength), name, secretField,
                              hasOptions ? ";" : "", hasOptions ? options : "");
  // snprintf returns the length the whole line needs, even when it was cut. A line of 520
  // characters is therefore refused in a buffer of 600 as well, being over loaderLineLimit.
  if (length >= 0 && size_t(length) < size && size_t(length) <= loaderLineLimit) return true;
  // The buffer may already hold part of the secret field.
  if (size > 0) wipeBytes(line, size);
  return false;
}

bool isNameChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

EntryFault checkEntryName(char *name, const char *kept) {
  trimBlanks(name);
  if (name[0] == '\0') return EntryFault::nameMissing;
  // This stands after the trim but before the other checks, so an unchanged name of 60 characters
  // passes while a new one is nameTooLong.
  if (kept != nullptr && strcmp(name, kept) == 0) return EntryFault::none;
  for (const char *c = name; *c != '\0'; c++)
    if (!isNameChar(static_cast<unsigned char>(*c))) return EntryFault::nameCharacter;
  if (strlen(name) > size_t(maxNameLength)) return EntryFault::nameTooLong;
  return EntryFault::none;
}

// length is set on failure too, so callers go by the returned fault.
EntryFault readEntrySecret(const char *text, uint8_t secret[maxSecretLength], int *length) {
  *length = base32Decode(text, secret, maxSecretLength);
  return *length >= 1 ? EntryFault::none : EntryFault::secretNotBase32;
}

EntryFault checkEntryOptions(const char *algorithm, const char *digits, const char *interval,
                             const char *counter, EntryOptions *options) {
  *options = defaultOptions;
  // On a fault, options may be left partly filled: the defaults with the pieces read so far.
  if (algorithm != nullptr && !parseAlgorithmName(algorithm, &options->algorithm))
    return EntryFault::algorithmUnknown;
  const bool steam = options->algorithm == STEAM;
  if (digits != nullptr && !parseDigitsFor(options->algorithm, digits, &options->digits))
    return steam ? EntryFault::steamFixed : EntryFault::digitsOutOfRange;
  if (interval != nullptr && !parseIntervalFor(options->algorithm, interval, &options->interval))
    return steam ? EntryFault::steamFixed : EntryFault::intervalOutOfRange;
  if (counter != nullptr) {
    if (!parseCounter(counter, &options->counter)) return EntryFault::counterOutOfRange;
    options->counterBased = true;
  }
  return checkOptionsTogether(options, interval != nullptr);
}
