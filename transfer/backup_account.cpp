// A backup's account made into the link that says the same, and read as one.
#include "transfer/backup_account.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "otp/wipe.h"
#include "transfer/otpauth_read.h"

namespace {
constexpr size_t linkSize = 4096;

struct Link {
  char text[linkSize];
  size_t length;
  bool overflow;
};

void append(Link *link, const char *text, size_t length) {
  if (link->length + length >= linkSize) {
    link->overflow = true;
    return;
  }
  memcpy(link->text + link->length, text, length);
  link->length += length;
}

void appendText(Link *link, const char *text) { append(link, text, strlen(text)); }

// Every byte but the unreserved ones as "%XX", so that no ":", "&", "?", "#" or "/" of a
// name or secret is read as the link's own.
void appendEscaped(Link *link, const char *text) {
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c != 0; c++) {
    const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                       (*c >= '0' && *c <= '9') || *c == '-' || *c == '.' || *c == '_' || *c == '~';
    if (plain) {
      append(link, reinterpret_cast<const char *>(c), 1);
    } else {
      char escape[4];
      snprintf(escape, sizeof escape, "%%%02X", *c);
      append(link, escape, 3);
    }
  }
}
}  // namespace

void addBackupAccount(const BackupAccountFields &fields, ImportList *list) {
  ImportItem *item = addImportItem(list);
  if (item == nullptr) return;
  static Link link;  // a secret in it: wiped below
  link = Link{};
  appendText(&link, "otpauth://");
  appendEscaped(&link, fields.type != nullptr ? fields.type : "totp");
  appendText(&link, "/");
  // The label "issuer:account" with a literal ":" (the issuer possibly empty), and the issuer
  // as its parameter too: the name then comes out as "issuer:account", or the one that is
  // given, as for any link. The reader splits a label with no literal ":" at its first encoded
  // one, which would cut an account's own ":" ("jo:work") into a false issuer.
  appendEscaped(&link, fields.issuer != nullptr ? fields.issuer : "");
  appendText(&link, ":");
  appendEscaped(&link, fields.account != nullptr ? fields.account : "");
  appendText(&link, "?secret=");
  appendEscaped(&link, fields.secret != nullptr ? fields.secret : "");
  if (fields.issuer != nullptr && fields.issuer[0] != '\0') {
    appendText(&link, "&issuer=");
    appendEscaped(&link, fields.issuer);
  }
  const char *type = fields.type != nullptr ? fields.type : "totp";
  const bool steam = strcasecmp(type, "steam") == 0;
  const bool hotp = strcasecmp(type, "hotp") == 0;
  if (!steam && fields.algorithm != nullptr && fields.algorithm[0] != '\0') {
    appendText(&link, "&algorithm=");
    appendEscaped(&link, fields.algorithm);
  }
  char number[32];
  if (!steam && fields.digits != 0) {
    snprintf(number, sizeof number, "&digits=%ld", fields.digits);
    appendText(&link, number);
  }
  if (!steam && !hotp && fields.period != 0) {
    snprintf(number, sizeof number, "&period=%ld", fields.period);
    appendText(&link, number);
  }
  // Only an HOTP account's: 2FAS writes a counter for every account.
  if (hotp && fields.counter != nullptr && fields.counter[0] != '\0') {
    appendText(&link, "&counter=");
    appendEscaped(&link, fields.counter);
  }
  item->refusal = link.overflow ? UriRefusal::malformed
                                : readOtpauthUri(link.text, link.length, &item->account, true);
  wipeBytes(&link, sizeof link);
}
