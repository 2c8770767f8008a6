// Finding the key-derivation header: "#KDF <iterations> <base32 salt>".
#include "store/kdf_header.h"

#include <cstring>

#include "otp/base32.h"
#include "store/data_file.h"
#include "store/decimal.h"
#include "store/entry_file.h"
#include "store/entry_line.h"
#include "store/text_line.h"
#include "vault/master_key.h"

// Reads the header from a line or from the whole file, compares two headers, and carries
// iterations and salt to and from keyState. parseHeader decides what is valid for both the file
// reader and the rewrite's scan, so they accept the same lines. The functions here leave
// loadedKdfHeader alone.
KdfHeader loadedKdfHeader;

namespace {
constexpr int headerLineSize = loaderLineLimit + 1;
constexpr int saltSize = int(sizeof KdfHeader{}.salt);
// adoptKdfHeader and kdfHeaderInForce copy the salt by the size of one side only.
static_assert(sizeof KdfHeader{}.salt == sizeof keyState.kdfSalt);

int isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// header is filled only once the whole line has proved valid.
bool parseHeader(const char *line, KdfHeader *header) {
  if (strncmp(line, "#KDF ", 5) != 0) return false;
  const char *number = line + 5;
  while (isSpace(*number)) number++;
  long long value = 0;
  const char *end = readDecimal(number, &value);
  // Exactly a blank after the number: a tab there is refused.
  if (end == nullptr || value < 1 || value > maxKdfIterations || *end != ' ') return false;
  uint8_t salt[saltSize];
  if (base32Decode(end, salt, saltSize) != saltSize) return false;
  header->present = true;
  header->iterations = uint32_t(value);
  memcpy(header->salt, salt, sizeof salt);
  return true;
}
}  // namespace

bool parseKdfHeaderLine(const char *line, size_t length, KdfHeader *header) {
  if (length < 5 || strncmp(line, "#KDF ", 5) != 0) return false;
  // Only as much of the line as the loader reads: a rewrite sees longer lines whole.
  char text[headerLineSize];
  // A line of 600 characters is judged by its first 511; the copy also supplies the NUL that line
  // need not have.
  const size_t n = length < loaderLineLimit ? length : loaderLineLimit;
  memcpy(text, line, n);
  text[n] = '\0';
  return parseHeader(text, header);
}

bool sameKdfHeader(const KdfHeader &a, const KdfHeader &b) {
  if (a.present != b.present) return false;
  return !a.present ||
         (a.iterations == b.iterations && memcmp(a.salt, b.salt, sizeof a.salt) == 0);
}

int readFileKdfHeader(KdfHeader *header) {
  *header = KdfHeader{};
  FILE *file = nullptr;
  if (dataFilePathTooLong) return entryFileUnreadable;
  const EntryFileOpen opened = openEntryFile(dataFilePath, &file);
  if (opened != entryFileOpened) return opened;
  char line[headerLineSize];
  bool found = false;
  // A malformed "#KDF" line does not end the search; the first valid one does.
  while (!found && readTextLine(file, line, sizeof line) != LineRead::end)
    found = parseHeader(line, header);
  const bool readError = ferror(file) != 0;
  fclose(file);
  if (readError) *header = KdfHeader{};
  return readError ? entryFileUnreadable : entryFileOpened;
}

bool readKdfHeader() {
  KdfHeader header;
  // The result can be ignored: after a failure header is not present, so keyState stays as it was
  // and false is returned.
  readFileKdfHeader(&header);
  return adoptKdfHeader(header);
}

bool adoptKdfHeader(const KdfHeader &header) {
  if (header.present) {
    keyState.kdfIterations = header.iterations;
    memcpy(keyState.kdfSalt, header.salt, sizeof header.salt);
  }
  return header.present;
}

KdfHeader kdfHeaderInForce() {
  KdfHeader header{};
  // keyState may hold adopted values without a key in force, so they are reported only while
  // encryption is enabled.
  if (!keyState.encryptionEnabled) return header;
  header.present = true;
  header.iterations = keyState.kdfIterations;
  memcpy(header.salt, keyState.kdfSalt, sizeof header.salt);
  return header;
}

// The caller must start with a zeroed scan; conflicting, once set, is not cleared here.
void scanKdfHeaderLine(const char *line, size_t length, KdfHeaderScan *scan) {
  KdfHeader header;
  if (!parseKdfHeaderLine(line, length, &header)) return;
  if (!scan->first.present)
    scan->first = header;
  else if (!sameKdfHeader(scan->first, header))
    scan->conflicting = true;
}
