// Reading one otpauth:// link: otpauth://TYPE/LABEL?secret=...&issuer=...&algorithm=...
#include <cstring>

#include "otp/base32.h"
#include "otp/wipe.h"
#include "store/entry_rules.h"
#include "transfer/account.h"
#include "transfer/otpauth_read.h"
#include "transfer/uri_text.h"

using enum UriRefusal;

namespace {
// 103 base32 characters carry 64 bytes; one more is already too many.
constexpr size_t secretTextMax = size_t(base32TextSize(maxSecretLength));
static_assert(secretTextMax == 104);

struct Parameter {
  const char *name;
  TextCursor value;
  bool given;
};

enum ParameterIndex {
  secretParameter,
  issuerParameter,
  algorithmParameter,
  digitsParameter,
  intervalParameter,  // "period" in a link
  encoderParameter,
  pinParameter,
  parameterCount
};

// encoder and pin are the peers' ways of saying that the code is made otherwise than TOTP
// makes it: encoder=steam gives Steam's five characters, a pin (mOTP, Yandex) is mixed into
// the code. Taken as TOTP, such an account would show codes that are never right.
const char *const parameterNames[parameterCount] = {"secret", "issuer",  "algorithm", "digits",
                                                    "period", "encoder", "pin"};

const char *find(const char *from, const char *end, char c) {
  const void *at = memchr(from, c, size_t(end - from));
  return at != nullptr ? static_cast<const char *>(at) : end;
}

// Splits the query at "&" into the parameters we know; a name without "=" has an empty value,
// and names the link gives twice make it malformed: which one would it mean?
bool readQuery(const char *query, const char *end, Parameter parameters[parameterCount]) {
  for (const char *at = query; at < end;) {
    const char *amp = find(at, end, '&');
    const char *equals = find(at, amp, '=');
    for (int i = 0; i < parameterCount; i++) {
      if (!equalsNoCase(at, equals, parameterNames[i])) continue;
      if (parameters[i].given) return false;
      parameters[i].given = true;
      const char *value = equals < amp ? equals + 1 : amp;
      parameters[i].value = TextCursor{value, amp, true, true};
    }
    at = amp < end ? amp + 1 : end;
  }
  return true;
}

bool isBase32(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); }

// The secret value: blanks, "+", "-" and "=" are dropped and case is ignored.
UriRefusal readSecret(TextCursor value, ImportedAccount *account) {
  char text[secretTextMax + 1];
  size_t n = 0;
  uint8_t c;
  value.plusIsBlank = false;
  while (nextByte(&value, &c)) {
    if (c == ' ' || c == '+' || c == '-' || c == '=') continue;
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    if (!isBase32(c)) {
      wipeBytes(text, sizeof text);
      return secretNotBase32;
    }
    if (n < secretTextMax) text[n] = char(c);
    n++;
  }
  UriRefusal why = none;
  if (n == 0) why = noSecret;
  if (n > secretTextMax - 1) why = secretTooLong;
  if (why == none) {
    text[n] = '\0';
    account->secretLength = base32Decode(text, account->secret, int(sizeof account->secret));
    if (account->secretLength < 1) why = secretTooShort;
  }
  wipeBytes(text, sizeof text);
  return why;
}

// A short value into text; false when it does not fit or holds a NUL (%00), which would end
// the text early and let "6%00x" read as 6.
bool readShortValue(TextCursor value, char *text, size_t size) {
  size_t n = 0;
  uint8_t c;
  while (nextByte(&value, &c)) {
    if (n + 1 >= size || c == 0) return false;
    text[n++] = char(c);
  }
  text[n] = '\0';
  return true;
}

// Decimal digits only, no sign or blank (stricter than the entry file); an empty value keeps
// the default.
bool readNumber(const Parameter &parameter, int32_t low, int32_t high, int32_t *out) {
  char text[16];
  if (!readShortValue(parameter.value, text, sizeof text)) return false;
  if (text[0] == '\0') return true;
  long value = 0;
  for (const char *c = text; *c != '\0'; c++) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  if (value < low || value > high) return false;
  *out = int32_t(value);
  return true;
}

bool readAlgorithm(const Parameter &parameter, int32_t *algorithm) {
  char text[16];
  if (!readShortValue(parameter.value, text, sizeof text)) return false;
  return text[0] == '\0' || parseAlgorithmName(text, algorithm);
}

// Why the account's codes would not be TOTP's although its type says totp: an encoder or a pin
// that the link gives, or Steam as the issuer of its name, which the phone apps take for
// Steam's codes (Steam's own links say nothing more). The name is looked at as the link writer
// splits it again ("issuer:account"), so that a link the program writes for an account it
// took is always taken back.
UriRefusal codeFormRefusal(const Parameter parameters[parameterCount], const char *name) {
  const TextCursor encoder = parameters[encoderParameter].value;
  if (parameters[encoderParameter].given && holdsText(encoder))
    return equalsNoCase(encoder.at, encoder.end, "steam") ? steamType : codeParameter;
  if (parameters[pinParameter].given && holdsText(parameters[pinParameter].value))
    return codeParameter;
  const char *colon = strchr(name, ':');
  if (colon == nullptr) return none;
  const char *first = name, *last = colon;
  while (first < last && *first == ' ') first++;
  while (last > first && last[-1] == ' ') last--;
  return equalsNoCase(first, last, "steam") ? steamType : none;
}

UriRefusal typeRefusal(const char *type, const char *end) {
  if (equalsNoCase(type, end, "totp")) return none;
  if (equalsNoCase(type, end, "hotp")) return counterBased;
  if (equalsNoCase(type, end, "steam")) return steamType;
  return unknownType;
}

// The label splits at its first ":"; only when it has none, at its first encoded one. The split
// comes before decoding, so an encoded ":" inside a part stays in it.
void splitLabel(const char *label, const char *end, TextCursor *issuer, TextCursor *account) {
  const char *colon = find(label, end, ':');
  const char *after = colon < end ? colon + 1 : end;
  if (colon == end) {
    for (const char *p = label; p + 3 <= end; p++) {
      if (p[0] == '%' && p[1] == '3' && (p[2] == 'A' || p[2] == 'a')) {
        colon = p;
        after = p + 3;
        break;
      }
    }
  }
  if (colon == end) {
    *issuer = TextCursor{label, label, true, false};
    *account = TextCursor{label, end, true, false};
  } else {
    *issuer = TextCursor{label, colon, true, false};
    *account = TextCursor{after, end, true, false};
  }
}
}  // namespace

UriRefusal readOtpauthUri(const char *text, size_t length, ImportedAccount *account) {
  const char *end = text + length;
  *account = ImportedAccount{};
  if (!startsWithNoCase(text, end, "otpauth://")) return notALink;
  if (memchr(text, '\0', length) != nullptr) return malformed;
  const char *type = text + strlen("otpauth://");
  const char *question = find(type, end, '?');
  const char *slash = find(type, question, '/');
  if (slash == question) return malformed;  // no label
  UriRefusal why = typeRefusal(type, slash);
  if (!escapesValid(slash + 1, end)) return why != none ? why : badEscape;
  Parameter parameters[parameterCount] = {};
  const char *query = question < end ? question + 1 : end;
  if (!readQuery(query, end, parameters)) return why != none ? why : malformed;

  // The name first: a refused account is still shown by it.
  TextCursor issuer, name;
  splitLabel(slash + 1, question, &issuer, &name);
  const Parameter &issuerValue = parameters[issuerParameter];
  if (issuerValue.given && holdsText(issuerValue.value)) issuer = issuerValue.value;
  buildImportedName(issuer, name, account->name);

  if (why == none) why = codeFormRefusal(parameters, account->name);
  if (why == none && !parameters[secretParameter].given) why = noSecret;
  if (why == none) why = readSecret(parameters[secretParameter].value, account);
  account->algorithm = defaultOptions.algorithm;
  account->digits = defaultOptions.digits;
  account->interval = defaultOptions.interval;
  if (why == none && !readAlgorithm(parameters[algorithmParameter], &account->algorithm))
    why = badAlgorithm;
  if (why == none &&
      !readNumber(parameters[digitsParameter], minDigits, maxDigits, &account->digits))
    why = badDigits;
  if (why == none &&
      !readNumber(parameters[intervalParameter], minInterval, maxInterval, &account->interval))
    why = badInterval;
  if (why != none) forgetSecret(account);
  return why;
}
