#pragma once
// What an entry may hold, in one place: the limits of its fields, the names of the algorithms,
// the options text and the entry line that carry them, and the check of the fields a person
// types. The check answers with an EntryFault; the window and kavrin-cli each put it in their
// own words.
#include <cstddef>
#include <cstdint>

#include "otp/hash.h"

constexpr int maxNameLength = 47;    // what the table keeps of a name, and what a typed one holds
constexpr int maxSecretLength = 64;  // bytes
constexpr int minDigits = 6, maxDigits = 8;
constexpr int minInterval = 1, maxInterval = 86400;  // seconds: one second to one day

// How an entry's codes are made. An entry line without options takes the defaults.
struct EntryOptions {
  int32_t algorithm;  // HashAlgorithm
  int32_t digits;     // minDigits to maxDigits
  int32_t interval;   // seconds, minInterval to maxInterval
};
constexpr EntryOptions defaultOptions = {SHA1, 6, 30};

// "SHA1", "SHA256" or "SHA512", ASCII case ignored, nothing before or after.
bool parseAlgorithmName(const char *text, int32_t *algorithm);
// A decimal number with an optional sign that takes the whole text, within the limits.
bool parseDigits(const char *text, int32_t *digits);
bool parseInterval(const char *text, int32_t *interval);

// An options piece or a typed option, its blanks and tabs at both ends removed in place;
// nullptr when nothing is left: an empty one keeps its default.
const char *optionGiven(char *text);

// The options text of an entry line: empty for the defaults, else all three values
// ("SHA256,8,60"), so that one value that differs is written with the other two.
constexpr size_t optionsTextSize = 32;  // "SHA512,8,86400" and room to spare
void formatOptions(const EntryOptions &options, char *text, size_t size);

// The entry line: the first nameLength bytes of name, ":", the secret field, and ";" with the
// options when there are any (options may be nullptr; a caller that keeps a line's secret field
// and options as one text gives them as secretField). False, with line wiped, when the line does
// not fit size or is longer than the loader reads (loaderLineLimit).
bool formatEntryLine(const char *name, size_t nameLength, const char *secretField,
                     const char *options, char *line, size_t size);

// The characters a new or renamed entry's name may hold: letters, digits, '_', '-' and '.'.
bool isNameChar(int c);

// Which typed field is wrong, and why.
enum class EntryFault : int {
  none = 0,
  nameMissing,         // nothing but blanks
  nameCharacter,       // a character isNameChar refuses
  nameTooLong,         // more than maxNameLength characters
  secretNotBase32,     // not base32 of 1 to maxSecretLength bytes
  algorithmUnknown,    // not one of the three names
  digitsOutOfRange,    // not a whole number from minDigits to maxDigits
  intervalOutOfRange,  // not a whole number from minInterval to maxInterval
};
constexpr int entryFaultCount = int(EntryFault::intervalOutOfRange) + 1;

// A new or renamed entry's name, its blanks and tabs at both ends removed in place. A name
// equal to kept (when given) is taken whatever characters it holds: the file may hold names
// that could not be typed, and a name left as it was is not refused for them.
EntryFault checkEntryName(char *name, const char *kept = nullptr);

// A typed secret in base32 (either case, blanks and hyphens allowed) into its bytes and their
// number, 1 to maxSecretLength. The caller wipes secret.
EntryFault readEntrySecret(const char *text, uint8_t secret[maxSecretLength], int *length);

// The three options as typed, each nullptr for its default, checked in this order.
EntryFault checkEntryOptions(const char *algorithm, const char *digits, const char *interval,
                             EntryOptions *options);
