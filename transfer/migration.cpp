// Reading an otpauth-migration://offline?data=... link: base64 of a protobuf message that lists
// accounts (field 1, repeated), each with secret (1), name (2), issuer (3), algorithm (4),
// digits (5), type (6) and counter (7). Version, batch size, index and id (2 to 5) say nothing
// an import needs.
#include "transfer/migration.h"

#include <cstring>

#include "otp/hash.h"
#include "otp/wipe.h"
#include "transfer/base64.h"
#include "transfer/otpauth_read.h"
#include "transfer/uri_text.h"

using enum UriRefusal;

namespace {
// The base64 text of the largest message taken, padding included.
constexpr size_t base64TextMax = (migrationMessageMax + 2) / 3 * 4;

// Global, not on the stack: both hold secrets and are wiped after each link.
char base64Text[base64TextMax];
uint8_t message[migrationMessageMax];
size_t textUsed, messageUsed;  // how much of each the last link filled

enum WireType { varintWire = 0, fixed64Wire = 1, lengthWire = 2, fixed32Wire = 5 };

struct Reader {
  const uint8_t *at;
  const uint8_t *end;
};

// At most ten bytes, and the tenth may only hold the 64th bit.
bool readVarint(Reader *r, uint64_t *value) {
  *value = 0;
  for (int i = 0; i < 10; i++) {
    if (r->at >= r->end) return false;
    uint8_t b = *r->at++;
    if (i == 9 && b > 1) return false;
    *value |= uint64_t(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

bool readTag(Reader *r, uint64_t *field, int *wire) {
  uint64_t tag;
  if (!readVarint(r, &tag)) return false;
  *field = tag >> 3;
  *wire = int(tag & 7);
  return *field >= 1 && *field <= 0x1FFFFFFF;
}

bool readBytes(Reader *r, Reader *inner) {
  uint64_t length;
  if (!readVarint(r, &length) || length > uint64_t(r->end - r->at)) return false;
  *inner = Reader{r->at, r->at + length};
  r->at += length;
  return true;
}

// Groups (3 and 4) and the wire types without a meaning make the message broken.
bool skipField(Reader *r, int wire) {
  uint64_t value;
  Reader inner;
  size_t fixed = wire == fixed64Wire ? 8 : 4;
  switch (wire) {
    case varintWire: return readVarint(r, &value);
    case lengthWire: return readBytes(r, &inner);
    case fixed64Wire:
    case fixed32Wire:
      if (size_t(r->end - r->at) < fixed) return false;
      r->at += fixed;
      return true;
    default: return false;
  }
}

struct Parameters {
  Reader secret, name, issuer;
  uint64_t algorithm, digits, type, counter;  // counter: an int64 in the message
};

bool readParameters(Reader r, Parameters *p) {
  *p = Parameters{};
  while (r.at < r.end) {
    uint64_t field;
    int wire;
    if (!readTag(&r, &field, &wire)) return false;
    Reader *bytes = field == 1   ? &p->secret
                    : field == 2 ? &p->name
                    : field == 3 ? &p->issuer
                                 : nullptr;
    uint64_t *number = field == 4   ? &p->algorithm
                       : field == 5 ? &p->digits
                       : field == 6 ? &p->type
                       : field == 7 ? &p->counter
                                    : nullptr;
    if (bytes != nullptr) {
      if (wire != lengthWire || !readBytes(&r, bytes)) return false;
    } else if (number != nullptr) {
      if (wire != varintWire || !readVarint(&r, number)) return false;
    } else if (!skipField(&r, wire)) {
      return false;
    }
  }
  return true;
}

TextCursor rawText(const Reader &r) {
  const char *start = reinterpret_cast<const char *>(r.at);
  return TextCursor{start, start + (r.end - r.at), false, false};
}

// The name may already read "issuer:account" when the issuer is empty, or when it begins with
// the issuer and a ":"; otherwise the issuer goes in front.
void readName(const Parameters &p, char name[importedNameSize]) {
  size_t issuerLength = size_t(p.issuer.end - p.issuer.at);
  size_t nameLength = size_t(p.name.end - p.name.at);
  bool named = issuerLength == 0 ||
               (nameLength > issuerLength && memcmp(p.name.at, p.issuer.at, issuerLength) == 0 &&
                p.name.at[issuerLength] == ':');
  TextCursor issuer = rawText(p.issuer);
  if (named) issuer.end = issuer.at;
  buildImportedName(issuer, rawText(p.name), name);
}

// The name first: a refused account is still shown by it.
UriRefusal takeParameters(const Parameters &p, ImportedAccount *account) {
  readName(p, account->name);
  // 1 is HOTP, 2 TOTP; 0, not given, is read as TOTP. An HOTP account without a counter
  // field has the message's default, 0; one beyond maxCounter was negative as the int64 it is.
  if (p.type > 2) return unknownType;
  if (p.type == 1 && p.counter > maxCounter) return badCounter;
  const int algorithms[] = {SHA1, SHA1, SHA256, SHA512};
  if (p.algorithm > 3) return badAlgorithm;  // 4 is MD5
  if (p.digits > 2) return badDigits;
  size_t secretLength = size_t(p.secret.end - p.secret.at);
  if (secretLength == 0) return noSecret;
  if (secretLength > sizeof account->secret) return secretTooLong;
  memcpy(account->secret, p.secret.at, secretLength);
  account->secretLength = int32_t(secretLength);
  account->algorithm = algorithms[p.algorithm];
  account->digits = p.digits == 2 ? 8 : 6;
  account->interval = defaultOptions.interval;  // the message carries none
  account->counterBased = p.type == 1;
  account->counter = p.type == 1 ? p.counter : 0;
  return none;
}

void refuseLine(ImportList *list, UriRefusal why) {
  if (ImportItem *item = addImportItem(list)) item->refusal = why;
}

const char *find(const char *from, const char *end, char c) {
  const void *at = memchr(from, c, size_t(end - from));
  return at != nullptr ? static_cast<const char *>(at) : end;
}

// The data parameter's value; noMigrationData when there is none, malformed when given twice.
UriRefusal findData(const char *query, const char *end, TextCursor *data) {
  bool found = false;
  for (const char *at = query; at < end;) {
    const char *amp = find(at, end, '&');
    const char *equals = find(at, amp, '=');
    if (equalsNoCase(at, equals, "data")) {
      if (found) return malformed;
      found = true;
      *data = TextCursor{equals < amp ? equals + 1 : amp, amp, true, false};
    }
    at = amp < end ? amp + 1 : end;
  }
  return found && data->at < data->end ? none : noMigrationData;
}

UriRefusal readData(const char *text, size_t length, ImportList *list) {
  const char *end = text + length;
  if (!startsWithNoCase(text, end, "otpauth-migration://")) return notALink;
  if (memchr(text, '\0', length) != nullptr) return malformed;
  const char *query = find(text, end, '?');
  if (query == end) return noMigrationData;
  query++;
  if (!escapesValid(query, end)) return badEscape;
  TextCursor data;
  UriRefusal why = findData(query, end, &data);
  if (why != none) return why;
  size_t n = 0;
  uint8_t c;
  while (nextByte(&data, &c)) {
    if (n == base64TextMax) return migrationTooLarge;
    base64Text[n++] = char(c);
    textUsed = n;
  }
  size_t characters = n;
  while (characters > 0 && base64Text[characters - 1] == '=') characters--;
  if (characters / 4 * 3 + characters % 4 * 3 / 4 > sizeof message) return migrationTooLarge;
  long bytes = base64Decode(base64Text, n, message, sizeof message);
  if (bytes < 0) return badMigrationData;
  messageUsed = size_t(bytes);
  int32_t before = list->count + list->more;
  if (!readMigrationMessage(message, size_t(bytes), list)) return badMigrationData;
  return list->count + list->more == before ? noMigrationData : none;
}
}  // namespace

bool readMigrationMessage(const uint8_t *bytes, size_t length, ImportList *list) {
  const int32_t count = list->count;
  const int32_t more = list->more;
  Reader r{bytes, bytes + length};
  bool whole = true;
  while (whole && r.at < r.end) {
    uint64_t field;
    int wire;
    Parameters p;
    Reader inner;
    if (!readTag(&r, &field, &wire)) {
      whole = false;
    } else if (field != 1) {
      whole = skipField(&r, wire);
    } else if (wire != lengthWire || !readBytes(&r, &inner) || !readParameters(inner, &p)) {
      whole = false;
    } else if (ImportItem *item = addImportItem(list)) {
      item->refusal = takeParameters(p, &item->account);
      if (item->refusal != none) forgetSecret(&item->account);
    }
  }
  if (!whole) {
    for (int32_t i = count; i < list->count; i++) wipeBytes(&list->items[i], sizeof list->items[i]);
    list->count = count;
    list->more = more;
  }
  return whole;
}

void readMigrationUri(const char *text, size_t length, ImportList *list) {
  UriRefusal why = readData(text, length, list);
  if (why != none) refuseLine(list, why);
  wipeBytes(base64Text, textUsed);
  wipeBytes(message, messageUsed);
  textUsed = messageUsed = 0;
}
