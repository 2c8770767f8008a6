#pragma once
// Accounts brought in and taken out as otpauth:// links: reading a pasted text of links,
// planning what an import adds to the entry table, writing the added lines, and the link of
// an entry.
#include <cstddef>
#include <cstdint>

#include "store/entry.h"
#include "store/entry_line.h"
#include "store/rewrite.h"

constexpr int maxImportCount = 200;     // accounts one import can list
constexpr size_t otpauthUriSize = 512;  // room for the URI of any entry, NUL included
// An imported name is kept whole, as far as an entry line can hold it: the file keeps what the
// table cuts, so that accounts alike in their first 47 characters stay apart there.
constexpr size_t importedNameSize = loaderLineLimit + 1;

// One account as read from a URI, as the entry file will hold it.
struct ImportedAccount {
  char name[importedNameSize];  // cleaned: only characters a name shows, no blanks at the ends
  uint8_t secret[64];
  int32_t secretLength;  // 1 to 64
  int32_t algorithm;     // HashAlgorithm
  int32_t digits;        // 6 to 8
  int32_t interval;      // 1 to 86400
};

// Why a link, or one account inside a migration link, is not taken.
enum class UriRefusal : int {
  none = 0,
  notALink,           // neither otpauth:// nor otpauth-migration://
  malformed,          // no type or label slash, a NUL byte, a parameter given twice
  badEscape,          // a "%" not followed by two hexadecimal digits
  counterBased,       // hotp
  steamType,          // steam, or a totp link that peers read as steam (encoder, issuer)
  codeParameter,      // a parameter that changes how the code is made (mOTP's pin, an encoder)
  unknownType,        // any other type
  noSecret,           // missing or empty
  secretNotBase32,    // a character outside the base32 alphabet
  secretTooShort,     // decodes to no whole byte
  secretTooLong,      // decodes to more than 64 bytes
  badAlgorithm,       // not SHA1, SHA256 or SHA512
  badDigits,          // not 6 to 8
  badPeriod,          // not 1 to 86400
  noMigrationData,    // an otpauth-migration:// link without its data
  badMigrationData,   // the data is no base64, or not a well-formed message
  migrationTooLarge,  // the data decodes to more than migrationMessageMax bytes
};

// A reason a user understands, with a lower-case start, shown after "refused: ".
const char *uriRefusalText(UriRefusal why);

enum class ImportAction : int { add, alreadyPresent, refused, noRoom };
struct ImportItem {
  ImportedAccount account;  // meaningful unless refused
  UriRefusal refusal;       // none unless refused
  ImportAction action;      // set by planImport
};
struct ImportList {
  ImportItem items[maxImportCount];
  int32_t count;
  int32_t more;  // accounts found beyond maxImportCount, not listed
};

// Reads text that holds one URI or several, one a line (CR LF or LF; blank lines and blanks
// around a line skipped), each an otpauth:// or otpauth-migration:// URI; a line that is
// neither is one refused item. Items in order, action still unset.
void readImportText(const char *text, size_t length, ImportList *list);

// Sets each item's action against the table: refused when refusal != none; alreadyPresent when
// an entry of the table, or an item added before it, has the same secret bytes; noRoom when the
// table together with the items added before it already holds maxEntries; else add.
void planImport(ImportList *list, const EntryTable &table);

// "add", "already present: same secret", "refused: <reason>", "no room: the list holds 100 entries"
void importActionText(const ImportItem &item, char *text, size_t size);

// How much of an imported name an entry line keeps: the whole name unless the line, with its
// options and its secret sealed, would pass what the loader reads; then it is cut at a
// character and loses the blanks at its end. Sealed, because a password change seals the
// secret in place and must not push the options out of the loader's view.
size_t importedNameLength(const char *name, int secretLength, size_t optionsLength);

// The entry line for an account: name ":" secret [";" options], the secret sealed when
// keyState.encryptionEnabled, options "%s,%d,%lu" only when not SHA1/6/30 (as the editor writes),
// the name as importedNameLength keeps it. ok, or noRandomSource when sealing found no random
// bytes, lineTooLong when it would not fit size.
RewriteResult importedEntryLine(const ImportedAccount &account, char *line, size_t size);

// Appends the lines of every item whose action is add, in one rewrite: the file gets all or none.
RewriteResult appendImported(const ImportList &list);

// The URI of an entry: "otpauth://totp/" + percent-encoded name + "?secret=" + base32 without
// padding, then "&issuer=" when the name reads issuer:account, and algorithm, digits, period
// when they differ from the defaults. False only when size is too small.
bool writeOtpauthUri(const Entry &entry, char *uri, size_t size);
