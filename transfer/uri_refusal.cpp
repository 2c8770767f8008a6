// The user's reason for each UriRefusal, shown after "refused: ".
#include "transfer/uri_refusal.h"

using enum UriRefusal;

// The texts below spell these limits out as plain digits, so changing a constant stops the build
// here until the sentences agree with it again.
static_assert(maxSecretLength == 64 && minDigits == 6 && maxDigits == 8 && minInterval == 1 &&
                  maxInterval == 86400,
              "the texts name the limits");
// The counter's limit is 2^63 - 1, the largest signed 64-bit value; badCounter quotes it, and
// steamOptions quotes the 5 and the 30.
static_assert(maxCounter == 9223372036854775807u && steamDigits == 5 && steamInterval == 30,
              "the texts name Steam's codes and the counter's limit");

// Returns string literals, which live as long as the program, so the caller neither copies nor
// frees them.
const char *uriRefusalText(UriRefusal why) {
  switch (why) {
    case none: return "";
    case notALink: return "the line is not an otpauth:// or otpauth-migration:// link";
    case malformed: return "the link is malformed";
    case badEscape: return "the link holds a \"%\" not followed by two hexadecimal digits";
    case noCounter: return "the HOTP account comes without its counter: which code is next is unknown";
    case badCounter: return "the counter is not a whole number from 0 to 9223372036854775807";
    case steamCounter: return "a Steam account has no counter: its codes come from the clock";
    case steamOptions:
      return "a Steam account makes 5 characters from SHA1 every 30 seconds, and the link asks "
             "for other codes";
    case codeParameter:
      return "the link asks for codes made another way (a pin or an encoder), which is not "
             "supported";
    case unknownType: return "the account type is not TOTP, HOTP or Steam";
    case noSecret: return "the link holds no secret";
    case secretNotBase32: return "the secret is not base32 text";
    // One base32 character carries 5 bits, so a single one cannot fill a byte; two carry 10.
    case secretTooShort: return "the secret is too short to hold a byte";
    case secretTooLong: return "the secret is longer than 64 bytes";
    case badAlgorithm: return "the algorithm is not SHA1, SHA256 or SHA512";
    case badDigits: return "the code length is not 6, 7 or 8 digits";
    case badInterval: return "the period is not a whole number of seconds from 1 to 86400";
    case noMigrationData: return "the migration link holds no accounts";
    case badMigrationData: return "the migration data is damaged or incomplete";
    // The assertions above do not cover this size, so a changed limit has to be carried into the
    // text by hand.
    case migrationTooLarge: return "the migration data is larger than 64 KiB";
  }
  // Reached only by a value without a case above; the result is thus never null.
  return "the link is malformed";
}
