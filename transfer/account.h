#pragma once
// One account as another format brings it in, and why one is not taken.
#include <cstddef>
#include <cstdint>

#include "store/entry.h"
#include "store/entry_line.h"

// An imported name is kept whole, as far as an entry line can hold it: the file keeps what the
// table cuts, so that accounts alike in their first 47 characters stay apart there.
constexpr size_t importedNameSize = loaderLineLimit + 1;

// One account as read from a URI, as the entry file will hold it.
struct ImportedAccount {
  char name[importedNameSize];  // cleaned: only characters a name shows, no blanks at the ends
  uint8_t secret[maxSecretLength];
  int32_t secretLength;  // 1 to maxSecretLength
  int32_t algorithm;     // HashAlgorithm, or STEAM
  int32_t digits;        // minDigits to maxDigits; steamDigits for STEAM
  int32_t interval;      // seconds, minInterval to maxInterval; unused when counterBased
  bool counterBased;     // HOTP: codes from counter
  uint64_t counter;      // the next code's counter, 0 to maxCounter
};

// The options an imported account's entry line carries.
inline EntryOptions optionsOf(const ImportedAccount &account) {
  return {account.algorithm, account.digits, account.interval, account.counterBased,
          account.counter};
}

// Why a link, or one account inside a migration link, is not taken.
enum class UriRefusal : int {
  none = 0,
  notALink,           // neither otpauth:// nor otpauth-migration://
  malformed,          // no type or label slash, a NUL byte, a parameter given twice
  badEscape,          // a "%" not followed by two hexadecimal digits
  noCounter,          // an hotp link without its counter: which code comes next is unknown
  badCounter,         // a counter that is no decimal number from 0 to maxCounter
  steamCounter,       // a Steam account with a counter: its codes come from the clock
  steamOptions,       // a Steam account whose hash, digits or period are not Steam's
  codeParameter,      // a parameter that changes how the code is made (mOTP's pin, an encoder)
  unknownType,        // any other type
  noSecret,           // missing or empty
  secretNotBase32,    // a character outside the base32 alphabet
  secretTooShort,     // decodes to no whole byte
  secretTooLong,      // decodes to more than 64 bytes
  badAlgorithm,       // not SHA1, SHA256 or SHA512
  badDigits,          // not minDigits to maxDigits
  badInterval,        // the link's period: not minInterval to maxInterval
  noMigrationData,    // an otpauth-migration:// link without its data
  badMigrationData,   // the data is no base64, or not a well-formed message
  migrationTooLarge,  // the data decodes to more than migrationMessageMax bytes
};

// Wipes the secret and options of a refused account, keeping its name.
void forgetSecret(ImportedAccount *account);
