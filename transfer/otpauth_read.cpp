// Reading one otpauth:// link: otpauth://TYPE/LABEL?secret=...&issuer=...&algorithm=...
// TYPE is totp, hotp (with its counter) or steam; the Steam forms the peers write are taken too
// (README, "Accounts in and out").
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
  counterParameter,
  parameterCount
};

// encoder and pin are the peers' ways of saying that the code is made otherwise than TOTP
// makes it: encoder=steam gives Steam's five characters, a pin (mOTP, Yandex) is mixed into
// the code. Taken as TOTP, such an account would show codes that are never right.
const char *const parameterNames[parameterCount] = {"secret", "issuer",  "algorithm", "digits",
                                                    "period", "encoder", "pin",       "counter"};

// How the account's codes are made.
enum class CodeKind { totp, hotp, steam };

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

// One of the three hashes; "STEAM" names no hash, and a link says Steam in its own ways.
bool readAlgorithm(const Parameter &parameter, int32_t *algorithm) {
  char text[16];
  if (!readShortValue(parameter.value, text, sizeof text)) return false;
  int32_t read = *algorithm;
  if (text[0] != '\0' && (!parseAlgorithmName(text, &read) || read == STEAM)) return false;
  *algorithm = read;
  return true;
}

// The counter an hotp link must give: the server's idea of the next code cannot be guessed,
// and a guess of 0 would show codes the server has long passed.
UriRefusal readCounterValue(const Parameter &parameter, uint64_t *counter) {
  char text[24];
  if (!parameter.given) return noCounter;
  if (!readShortValue(parameter.value, text, sizeof text)) return badCounter;
  if (text[0] == '\0') return noCounter;
  return parseCounter(text, counter) ? none : badCounter;
}

// Whether the issuer, cleaned as the name is built from it, is Steam.
bool steamIssuer(TextCursor issuer) {
  char text[importedNameSize];
  const TextCursor none{issuer.at, issuer.at, false, false};
  buildImportedName(issuer, none, text);
  return equalsNoCase(text, text + strlen(text), "steam");
}

// What the link's parameters say of how the codes are made beside its type: encoder=steam
// makes a totp link Steam's, and Steam as the issuer does too, as the phone apps take it
// (Steam's own links say nothing more), unless typeDecides. Another encoder or a pin is
// refused. The issuer is looked at as it builds the name, so that a TOTP account named
// "Steam:..." comes back through the link the writer gives it (that link has no issuer).
UriRefusal codeForm(const Parameter parameters[parameterCount], TextCursor issuer,
                    bool typeDecides, CodeKind *kind) {
  const TextCursor encoder = parameters[encoderParameter].value;
  if (parameters[encoderParameter].given && holdsText(encoder)) {
    if (!equalsNoCase(encoder.at, encoder.end, "steam")) return codeParameter;
    if (*kind == CodeKind::hotp) return steamCounter;
    *kind = CodeKind::steam;
  }
  if (parameters[pinParameter].given && holdsText(parameters[pinParameter].value))
    return codeParameter;
  if (*kind == CodeKind::totp && !typeDecides && steamIssuer(issuer)) *kind = CodeKind::steam;
  return none;
}

UriRefusal readType(const char *type, const char *end, CodeKind *kind) {
  *kind = CodeKind::totp;
  if (equalsNoCase(type, end, "totp")) return none;
  *kind = CodeKind::hotp;
  if (equalsNoCase(type, end, "hotp")) return none;
  *kind = CodeKind::steam;
  if (equalsNoCase(type, end, "steam")) return none;
  return unknownType;
}

// Hash, digits, period and counter as the kind takes them, into account. Steam's codes are
// fixed: a link may repeat them (as the peers' writers do) but not ask for others. An hotp
// link's period means nothing and is passed over.
UriRefusal readOptions(const Parameter parameters[parameterCount], CodeKind kind,
                       ImportedAccount *account) {
  const Parameter &counter = parameters[counterParameter];
  if (!readAlgorithm(parameters[algorithmParameter], &account->algorithm)) return badAlgorithm;
  if (kind == CodeKind::steam) {
    int32_t digits = steamDigits, interval = steamInterval;
    if (counter.given && holdsText(counter.value)) return steamCounter;
    if (account->algorithm != SHA1 ||
        !readNumber(parameters[digitsParameter], 1, maxDigits, &digits) ||
        digits != steamDigits ||
        !readNumber(parameters[intervalParameter], minInterval, maxInterval, &interval) ||
        interval != steamInterval)
      return steamOptions;
    account->algorithm = STEAM;
    account->digits = steamDigits;
    account->interval = steamInterval;
    return none;
  }
  if (!readNumber(parameters[digitsParameter], minDigits, maxDigits, &account->digits))
    return badDigits;
  if (kind == CodeKind::hotp) {
    account->counterBased = true;
    return readCounterValue(counter, &account->counter);
  }
  if (!readNumber(parameters[intervalParameter], minInterval, maxInterval, &account->interval))
    return badInterval;
  return none;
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

UriRefusal readOtpauthUri(const char *text, size_t length, ImportedAccount *account,
                          bool typeDecides) {
  const char *end = text + length;
  *account = ImportedAccount{};
  if (!startsWithNoCase(text, end, "otpauth://")) return notALink;
  if (memchr(text, '\0', length) != nullptr) return malformed;
  const char *type = text + strlen("otpauth://");
  const char *question = find(type, end, '?');
  const char *slash = find(type, question, '/');
  if (slash == question) return malformed;  // no label
  CodeKind kind = CodeKind::totp;
  UriRefusal why = readType(type, slash, &kind);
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

  if (why == none) why = codeForm(parameters, issuer, typeDecides, &kind);
  if (why == none && !parameters[secretParameter].given) why = noSecret;
  if (why == none) why = readSecret(parameters[secretParameter].value, account);
  account->algorithm = defaultOptions.algorithm;
  account->digits = defaultOptions.digits;
  account->interval = defaultOptions.interval;
  if (why == none) why = readOptions(parameters, kind, account);
  if (why != none) forgetSecret(account);
  return why;
}
