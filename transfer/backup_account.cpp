// A backup's account made into the link that says the same, and read as one.
#include "transfer/backup_account.h"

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
  // "issuer:account" in the label with the parts escaped, and the issuer as its parameter too:
  // the name then comes out as "issuer:account", or the one that is given, as for any link.
  // The literal ":" keeps an escaped one inside the account from being taken as the split.
  appendEscaped(&link, fields.issuer != nullptr ? fields.issuer : "");
  appendText(&link, ":");
  appendEscaped(&link, fields.account != nullptr ? fields.account : "");
  appendText(&link, "?secret=");
  appendEscaped(&link, fields.secret != nullptr ? fields.secret : "");
  if (fields.issuer != nullptr && fields.issuer[0] != '\0') {
    appendText(&link, "&issuer=");
    appendEscaped(&link, fields.issuer);
  }
  if (fields.algorithm != nullptr && fields.algorithm[0] != '\0') {
    appendText(&link, "&algorithm=");
    appendEscaped(&link, fields.algorithm);
  }
  char number[32];
  if (fields.digits != 0) {
    snprintf(number, sizeof number, "&digits=%ld", fields.digits);
    appendText(&link, number);
  }
  if (fields.period != 0) {
    snprintf(number, sizeof number, "&period=%ld", fields.period);
    appendText(&link, number);
  }
  item->refusal = link.overflow ? UriRefusal::malformed
                                : readOtpauthUri(link.text, link.length, &item->account);
  wipeBytes(&link, sizeof link);
}
