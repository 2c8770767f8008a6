// Telling a backup's format by its content, and handing it to its reader.
#include "transfer/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "otp/wipe.h"
#include "store/name_text.h"
#include "transfer/backup_formats.h"
#include "transfer/import_text.h"
#include "transfer/uri_text.h"

namespace {
// andOTP's sealed file at its shortest: a nonce, one byte of JSON and the tag.
constexpr size_t andOtpSealedMin = 12 + 1 + 16;

// Only what follows the byte order mark and blanks is looked at, so a file that opens with a link
// counts as links whatever comes after.
bool startsAsLinks(const uint8_t *bytes, size_t length) {
  size_t at = 0;
  if (length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) at = 3;  // a byte order mark
  while (at < length && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' ||
                         bytes[at] == '\n'))
    at++;
  const char *text = reinterpret_cast<const char *>(bytes + at);
  const char *end = reinterpret_cast<const char *>(bytes + length);
  return startsWithNoCase(text, end, "otpauth://") ||
         startsWithNoCase(text, end, "otpauth-migration://");
}

bool startsAsJson(const uint8_t *bytes, size_t length) {
  size_t at = 0;
  if (length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) at = 3;
  while (at < length && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' ||
                         bytes[at] == '\n'))
    at++;
  // The first character alone decides; whether the rest holds together is left to the parser. A
  // file of nothing but blanks ends with at == length and is no JSON.
  return at < length && (bytes[at] == '{' || bytes[at] == '[');
}

// andOTP's sealed file has no mark of its own: it is taken to be one only when it is neither
// text (cipher text is never all printable for long) nor a kind of file that begins with a
// mark of its own (a picture, an archive), so that a wrong file is not met with a password.
bool mayBeAndOtpSealed(const uint8_t *bytes, size_t length) {
  // This floor of 12 + 1 + 16 = 29 bytes also lets the marks below, 4 bytes at most, be compared
  // without a length check of their own.
  if (length < andOtpSealedMin) return false;
  // The ELF mark is written as two literals because E is a hex digit and would be taken into the
  // escape before it.
  static const struct {
    const char *bytes;
    size_t length;
  } marks[] = {{"\x89PNG", 4}, {"\xFF\xD8\xFF", 3}, {"GIF8", 4}, {"PK\x03\x04", 4},
               {"\x1F\x8B", 2}, {"BM", 2}, {"RIFF", 4}, {"\x7F" "ELF", 4}};
  for (const auto &mark : marks)
    if (memcmp(bytes, mark.bytes, mark.length) == 0) return false;
  // A cut at 512 may fall inside a UTF-8 character and make good text look broken. With a
  // character at bytes 510 to 512, head goes back over two continuation bytes to 510 and leaves it
  // out. When head equals length the loop does not run, so bytes[length] is not read.
  size_t head = length < 512 ? length : 512;
  while (head < length && head > 0 && (bytes[head] & 0xC0) == 0x80) head--;  // a whole character
  for (size_t i = 0; i < head; i++)
    if (bytes[i] < 0x20 && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n')
      return true;  // a control byte: not text
  return !isUtf8(reinterpret_cast<const char *>(bytes), head);
}

// An empty array has no element to fail isAndOtpJson, so "[]" is taken as andOTP and readBackup
// then reports noAccounts.
BackupKind kindOfJson(const BackupJson &root) {
  bool sealed = false;
  if (isAegisVault(root, &sealed)) return {BackupFormat::aegis, sealed};
  if (isTwoFasBackup(root, &sealed)) return {BackupFormat::twoFas, sealed};
  if (isBitwardenExport(root)) return {BackupFormat::bitwarden, false};
  if (isAndOtpJson(root)) return {BackupFormat::andOtp, false};
  return {BackupFormat::unknown, false};
}

size_t withoutByteOrderMark(const uint8_t *bytes, size_t length) {
  return length >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}
}  // namespace

// The tests go from the clearest sign to the weakest: a link's prefix, a JSON bracket, then the
// lack of any known mark. readBackup keeps the same order so that both agree on a file; change
// them together.
BackupKind detectBackup(const uint8_t *bytes, size_t length) {
  if (length == 0 || length > maxBackupBytes) return {BackupFormat::unknown, false};
  if (startsAsLinks(bytes, length)) return {BackupFormat::links, false};
  if (startsAsJson(bytes, length)) {
    const size_t skip = withoutByteOrderMark(bytes, length);
    BackupJson root;
    if (parseBackupJson(reinterpret_cast<const char *>(bytes) + skip, length - skip, &root))
      return kindOfJson(root);
    return {BackupFormat::unknown, false};
  }
  if (mayBeAndOtpSealed(bytes, length)) return {BackupFormat::andOtpSealed, true};
  return {BackupFormat::unknown, false};
}

BackupResult readBackup(const uint8_t *bytes, size_t length, const char *password,
                        size_t passwordLength, ImportList *list) {
  list->count = 0;
  list->more = 0;
  if (length > maxBackupBytes) return BackupResult::tooLarge;
  // The length goes first: once password points at a text, the null test no longer holds.
  if (password == nullptr) passwordLength = 0;
  if (password == nullptr) password = "";
  BackupResult result = BackupResult::notABackup;
  if (length == 0) return result;
  if (startsAsLinks(bytes, length)) {
    readImportText(reinterpret_cast<const char *>(bytes), length, list);
    // A text that yields no link is not refused here; the empty list turns it into noAccounts
    // below.
    result = BackupResult::ok;
  } else if (startsAsJson(bytes, length)) {
    const size_t skip = withoutByteOrderMark(bytes, length);
    BackupJson root;
    if (!parseBackupJson(reinterpret_cast<const char *>(bytes) + skip, length - skip, &root)) {
      result = BackupResult::notABackup;
    } else {
      switch (kindOfJson(root).format) {
        case BackupFormat::aegis:
          result = readAegisVault(root, password, passwordLength, list);
          break;
        case BackupFormat::twoFas:
          result = readTwoFasBackup(root, password, passwordLength, list);
          break;
        case BackupFormat::bitwarden: result = readBitwardenExport(root, list); break;
        case BackupFormat::andOtp: result = readAndOtpJson(root, list); break;
        default: result = BackupResult::notABackup; break;
      }
    }
  } else if (mayBeAndOtpSealed(bytes, length)) {
    result = readAndOtpSealed(bytes, length, password, passwordLength, list);
  }
  // Refused accounts are items too, and more counts those a full list had no room for, so this is
  // met only when nothing was found.
  if (result == BackupResult::ok && list->count == 0 && list->more == 0)
    result = BackupResult::noAccounts;
  // The whole array is wiped and not just count items, as a reader may fail with secrets already
  // written.
  if (result != BackupResult::ok) {
    wipeBytes(list->items, sizeof list->items);
    list->count = 0;
    list->more = 0;
  }
  return result;
}

// The message names the limit.
static_assert(maxBackupBytes == size_t(16) << 20, "the tooLarge text says 16 MiB");

// With no default, a compiler can warn when a new result has no text; the return after the switch
// serves values outside the enum.
const char *backupResultText(BackupResult result) {
  switch (result) {
    case BackupResult::ok: return "";
    case BackupResult::tooLarge: return "The file is larger than 16 MiB: it is not a backup this program opens.";
    case BackupResult::unreadable: return "The file could not be read.";
    case BackupResult::notABackup: return "The file is not a backup this program opens. It reads Aegis, 2FAS, andOTP and Bitwarden backups and lists of otpauth links.";
    case BackupResult::damaged: return "The backup is damaged: its contents do not open. Nothing was imported.";
    case BackupResult::wrongPassword: return "The password of the backup is wrong.";
    case BackupResult::tooCostly: return "The backup asks for a key derivation beyond this program's limits: it is not a backup this program opens.";
    case BackupResult::unsupportedVersion: return "The backup is of a version this program does not know.";
    case BackupResult::sealedExport: return "The Bitwarden export is encrypted. Export it again as unencrypted JSON.";
    case BackupResult::noAccounts: return "The backup holds no accounts.";
    case BackupResult::noCryptoLibrary: return "The cipher library (" KAVRIN_LIBCRYPTO ") could not be loaded. Install the package libssl3.";
  }
  return "";
}

const char *backupFormatName(BackupFormat format) {
  switch (format) {
    case BackupFormat::unknown: return "unknown";
    case BackupFormat::links: return "links";
    case BackupFormat::aegis: return "Aegis vault";
    case BackupFormat::twoFas: return "2FAS backup";
    case BackupFormat::andOtp: return "andOTP backup";
    case BackupFormat::andOtpSealed: return "andOTP encrypted backup";
    case BackupFormat::bitwarden: return "Bitwarden export";
  }
  return "unknown";
}

BackupResult readBackupFile(const char *path, uint8_t **bytes, size_t *length) {
  *bytes = nullptr;
  *length = 0;
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open, and O_NOCTTY keeps a terminal
  // from becoming the controlling one; the check for a regular file then turns both away.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return BackupResult::unreadable;
  struct stat status {};
  // Asked of the descriptor and not the path, so that the file checked is the file read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return BackupResult::unreadable;
  }
  if (uint64_t(status.st_size) > maxBackupBytes) {
    close(fd);
    return BackupResult::tooLarge;
  }
  // One byte more than the limit, so that a file grown since fstat is caught too.
  const size_t capacity = size_t(status.st_size) + 1;
  // capacity is at least 1, so an empty file still gets a buffer and returns ok with length 0,
  // which readBackup calls notABackup.
  uint8_t *buffer = static_cast<uint8_t *>(malloc(capacity));
  if (buffer == nullptr) {
    close(fd);
    return BackupResult::unreadable;
  }
  size_t got = 0;
  bool failed = false;
  // read may give less than asked, so it is repeated until the file ends or the buffer is full.
  // For 100 bytes capacity is 101: an unchanged file stops at 100, and reaching 101 shows that it
  // grew.
  while (got < capacity) {
    const ssize_t n = read(fd, buffer + got, capacity - got);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  // A file that grew while it was read is not read as half of itself.
  if (failed || got == capacity) {
    freeBackupBytes(buffer, capacity);
    return BackupResult::unreadable;
  }
  *bytes = buffer;
  *length = got;
  // The buffer is now the caller's, to be given to freeBackupBytes with this length. A file that
  // shrank comes back with the bytes that were read.
  return BackupResult::ok;
}

// A plain backup holds its secrets readable in these bytes, so they are wiped while the memory is
// still owned.
void freeBackupBytes(uint8_t *bytes, size_t length) {
  if (bytes == nullptr) return;
  wipeBytes(bytes, length);
  free(bytes);
}
