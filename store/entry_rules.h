#pragma once
// What an entry may hold, in one place: the limits of its fields, the names of the algorithms,
// the options text and the entry line that carry them, and the check of the fields a person
// types. The check answers with an EntryFault; the window and kavrin-cli each put it in their
// own words.
#include <cstddef>
#include <cstdint>

#include "otp/code.h"
#include "otp/hash.h"

constexpr int maxNameLength = 47;    // what the table keeps of a name, and what a typed one holds
constexpr int maxSecretLength = 64;  // bytes
constexpr int minDigits = 6, maxDigits = 8;
constexpr int minInterval = 1, maxInterval = 86400;  // seconds: one second to one day
constexpr uint64_t maxCounter = 9223372036854775807u;  // 2^63 - 1, an HOTP account's counter

// How an entry's codes are made. An entry line without options takes the defaults. STEAM
// fixes digits and interval at steamDigits and steamInterval and has no counter; an HOTP
// account (counterBased) has no interval.
struct EntryOptions {
  int32_t algorithm;  // HashAlgorithm, or STEAM
  int32_t digits;     // minDigits to maxDigits
  int32_t interval;   // seconds, minInterval to maxInterval
  bool counterBased = false;  // HOTP: codes from counter
  uint64_t counter = 0;       // the next code's counter, 0 to maxCounter
};
constexpr EntryOptions defaultOptions = {SHA1, 6, 30, false, 0};

// "SHA1", "SHA256", "SHA512" or "STEAM", ASCII case ignored, nothing before or after.
bool parseAlgorithmName(const char *text, int32_t *algorithm);
// A decimal number with an optional sign that takes the whole text, within the limits.
bool parseDigits(const char *text, int32_t *digits);
bool parseInterval(const char *text, int32_t *interval);
// The same for an entry of that algorithm: for STEAM only steamDigits and steamInterval.
bool parseDigitsFor(int32_t algorithm, const char *text, int32_t *digits);
bool parseIntervalFor(int32_t algorithm, const char *text, int32_t *interval);
// A counter: decimal digits only, 0 to maxCounter.
bool parseCounter(const char *text, uint64_t *counter);
// The fourth piece of the options, "hotp=N" (the key in either case, blanks around the "=").
bool parseCounterPiece(const char *text, uint64_t *counter);


// An options piece or a typed option, its blanks and tabs at both ends removed in place;
// nullptr when nothing is left: an empty one keeps its default.
const char *optionGiven(char *text);

// The options text of an entry line: empty for the defaults, else all three values
// ("SHA256,8,60"), so that one value that differs is written with the other two; "STEAM"
// alone for Steam; for HOTP the algorithm, the digits, an empty step and the counter
// ("SHA1,6,,hotp=17").
constexpr size_t optionsTextSize = 48;  // "SHA512,8,,hotp=9223372036854775807" and room to spare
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
  steamFixed,          // STEAM with digits other than 5 or an interval other than 30
  counterOutOfRange,   // not a whole number from 0 to maxCounter
  steamCounter,        // STEAM with a counter: Steam's codes come from the clock
  counterInterval,     // a counter and an interval: an HOTP account has no step
};
constexpr int entryFaultCount = int(EntryFault::counterInterval) + 1;

// What the window and kavrin-cli say of the faults that only Steam and HOTP accounts have.
constexpr char steamFixedText[] = "A Steam account has 5 characters and a 30-second step.";
constexpr char counterOutOfRangeText[] =
    "The counter must be a whole number from 0 to 9223372036854775807.";
constexpr char steamCounterText[] = "A Steam account has no counter: its codes come from the clock.";
constexpr char counterIntervalText[] =
    "An account with a counter has no interval: leave the interval empty.";

// A new or renamed entry's name, its blanks and tabs at both ends removed in place. A name
// equal to kept (when given) is taken whatever characters it holds: the file may hold names
// that could not be typed, and a name left as it was is not refused for them.
EntryFault checkEntryName(char *name, const char *kept = nullptr);

// A typed secret in base32 (either case, blanks and hyphens allowed) into its bytes and their
// number, 1 to maxSecretLength. The caller wipes secret.
EntryFault readEntrySecret(const char *text, uint8_t secret[maxSecretLength], int *length);

// The options as typed, each nullptr for its default (for counter: a TOTP account), checked
// in this order.
EntryFault checkEntryOptions(const char *algorithm, const char *digits, const char *interval,
                             const char *counter, EntryOptions *options);

// What is wrong between pieces that each read well (intervalGiven: the step piece was not
// empty): a Steam account with a counter, a counter with a step. Gives a Steam account its
// fixed digits and interval. EntryFault::none, steamCounter or counterInterval.
EntryFault checkOptionsTogether(EntryOptions *options, bool intervalGiven);
