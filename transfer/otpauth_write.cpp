// The otpauth:// link of an entry, read back by readOtpauthUri to the same account. An HOTP
// account's link is otpauth://hotp/ with its counter. A Steam account's is a totp link with
// digits=5 and encoder=steam: totp is the type every reader takes, encoder=steam is how the
// libraries and password managers that know Steam read it, and 5 digits is what the readers
// that go by the issuer Steam want beside it (README, "Accounts in and out").
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "otp/base32.h"
#include "otp/code.h"
#include "otp/hash.h"
#include "otp/wipe.h"
#include "store/name_text.h"
#include "transfer/otpauth_write.h"
#include "transfer/uri_text.h"

namespace {
struct UriText {
  char *out;
  size_t size;
  size_t length;
  bool fits;
};

void put(UriText *t, const char *text, size_t n) {
  if (t->length + n >= t->size) {
    t->fits = false;
    return;
  }
  memcpy(t->out + t->length, text, n);
  t->length += n;
  t->out[t->length] = '\0';
}

void put(UriText *t, const char *text) { put(t, text, strlen(text)); }

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Everything but the unreserved characters as "%XX", the ":" included: a reader splits the
// label only at a literal one.
void putEncoded(UriText *t, const char *text, size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; i++) {
    const uint8_t c = uint8_t(text[i]);
    const char escape[3] = {'%', hex[c >> 4], hex[c & 15]};
    if (unreserved(char(c)))
      put(t, text + i, 1);
    else
      put(t, escape, 3);
  }
}
// Whether the reader, cleaning the issuer as it builds a name, finds Steam in it.
bool readsSteam(const char *issuer, size_t length) {
  char cleaned[importedNameSize];
  const TextCursor part{issuer, issuer + length, false, false};
  const TextCursor none{issuer, issuer, false, false};
  buildImportedName(part, none, cleaned);
  return strcasecmp(cleaned, "steam") == 0;
}
}  // namespace

bool splitIssuer(const char *name, size_t length, size_t *issuerLength) {
  const char *colon = static_cast<const char *>(memchr(name, ':', length));
  const bool split = colon != nullptr && colon > name && colon + 1 < name + length &&
                     colon[-1] != ' ' && colon[1] != ' ';
  *issuerLength = split ? size_t(colon - name) : 0;
  return split;
}

bool writeOtpauthUri(const Entry &entry, char *uri, size_t size) {
  if (size == 0) return false;
  UriText t{uri, size, 0, true};
  uri[0] = '\0';
  put(&t, entry.counterBased ? "otpauth://hotp/" : "otpauth://totp/");
  // "issuer:account" goes into the label and the issuer parameter when it splits.
  const char *name = entry.name;
  // Without the piece of a character that a cut name may end with: the reader drops it, and a
  // ":" before it must not be taken for a split that leaves the account empty.
  const size_t whole = strnlen(name, sizeof entry.name);
  const size_t length = cutLength(name, whole, whole);
  size_t issuerLength = 0;
  // A TOTP account whose issuer reads Steam is not split: the issuer Steam would make its
  // reader take Steam's codes.
  const bool splits = splitIssuer(name, length, &issuerLength);
  const bool steamNamed = splits && readsSteam(name, issuerLength);
  const bool split = splits && (entry.algorithm == STEAM || entry.counterBased || !steamNamed);
  if (split) {
    putEncoded(&t, name, issuerLength);
    put(&t, ":");
    putEncoded(&t, name + issuerLength + 1, length - issuerLength - 1);
  } else {
    // A literal ":" first leaves the issuer empty, so that an encoded one in the name is
    // never taken for the split.
    if (memchr(name, ':', length) != nullptr) put(&t, ":");
    putEncoded(&t, name, length);
  }
  char secret[base32TextSize(maxSecretLength)];
  base32Encode(entry.secret, entry.secretLength, secret);
  put(&t, "?secret=");
  put(&t, secret);
  wipeBytes(secret, sizeof secret);
  if (split) {
    put(&t, "&issuer=");
    putEncoded(&t, name, issuerLength);
  }
  // What the link leaves out, its reader fills in with the same defaults.
  char number[48];
  if (entry.algorithm == STEAM) {
    put(&t, "&digits=5&encoder=steam");
    static_assert(steamDigits == 5 && steamInterval == defaultOptions.interval,
                  "the link names Steam's digits and leaves its period to the default");
    if (!t.fits) wipeBytes(uri, size);
    return t.fits;
  }
  if (entry.algorithm != defaultOptions.algorithm) {
    put(&t, "&algorithm=");
    put(&t, algorithmName(entry.algorithm));
  }
  if (entry.digits != defaultOptions.digits) {
    snprintf(number, sizeof number, "&digits=%d", int(entry.digits));
    put(&t, number);
  }
  if (entry.counterBased) {
    snprintf(number, sizeof number, "&counter=%llu",
             static_cast<unsigned long long>(entry.counter));
    put(&t, number);
  } else if (entry.interval != defaultOptions.interval) {
    snprintf(number, sizeof number, "&period=%ld", long(entry.interval));
    put(&t, number);
  }
  if (!t.fits) wipeBytes(uri, size);
  return t.fits;
}
