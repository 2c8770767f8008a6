// rewriteAllSealed on arbitrary files, as a password change runs it: the file is loaded under
// the old key (or none), then sealed anew under a new one. Checked against the file as a list
// of lines: a new header comes first and every other "#KDF " line goes; each line of a table
// entry keeps its name part and options part byte for byte, and its new sealed text opens with
// the new key to the table's secret; a line outside the table whose sealed secret opened with
// the old key now opens with the new key to the same bytes; every other line comes back byte
// for byte with CR LF, and what an end-of-file byte hid follows unchanged; no two new nonces
// are equal. Without a key in force, a sealed secret outside the table refuses the change.
// After a failure the file is untouched.
//
// Input: one control byte, then the file's bytes.
//   bit 0: the file was loaded with a key (which is then handed over as the previous key);
//   bit 1: another program inserts a comment at the top between the load and the rewrite;
//   bit 2: another program removes the file between the load and the rewrite.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "otp/base32.h"
#include "store/entry.h"
#include "store/kdf_header.h"
#include "store/entry_options.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "vault/master_key.h"

using enum RewriteResult;

namespace {
constexpr size_t rewriteLineLimit = 4095;
constexpr uint32_t newIterations = 100000;

struct Keys {
  uint8_t previous[32], next[32], salt[16];
};

// Where a line's secret field lies, as the rewrite replaces it: after the last ':' of the
// line's text up to the first ';' after it, or to the end of that text.
struct Field {
  size_t start = 0, end = 0;
  bool found = false;
};

Field fieldOf(const std::string &line) {
  std::string text = fuzz::cText(line);
  Field f;
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return f;
  size_t semicolon = text.find(';', colon + 1);
  f.start = colon + 1;
  f.end = semicolon == std::string::npos ? text.size() : semicolon;
  f.found = true;
  return f;
}

// The secret field of a line that is neither blank nor a comment, read the way the loader
// reads it (at the line's end, its trailing blanks, CR and LF do not count); false when none.
bool entryField(const std::string &line, std::string *field) {
  std::string text = fuzz::cText(line);
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return false;
  Field f = fieldOf(line);
  if (!f.found) return false;
  *field = text.substr(f.start, f.end - f.start);
  if (f.end == text.size())
    while (!field->empty() && strchr(" \t\r\n", field->back()) != nullptr) field->pop_back();
  return true;
}

// The sealed secret of a line outside the table, opened with the previous key the way the
// loader reads a field (at the line's end, its trailing blanks, CR and LF do not count); 0
// when there is none.
int openOutside(const std::string &line, const uint8_t key[32], uint8_t secret[64]) {
  std::string field;
  if (!entryField(line, &field) || field.empty() || field[0] != '$') return 0;
  int n = openSealedSecretWith(key, field.c_str(), secret);
  return n >= 1 && n <= 64 ? n : 0;
}

// A plain secret on a line after the last entry of a full table, when the loader would take
// that line: its text (up to a NUL, without blanks, tabs, CR and LF at its end) within the 511
// characters the loader reads, neither blank nor a comment, a plain field that decodes to 1 to
// 64 bytes, and options it accepts as they stand; 0 for any other line, which stays as it is.
int readPlainAfterTable(const std::string &line, uint8_t secret[64]) {
  std::string text = fuzz::cText(line);
  while (!text.empty() && strchr(" \t\r\n", text.back()) != nullptr) text.pop_back();
  size_t first = text.find_first_not_of(" \t");
  if (text.size() > 511 || first == std::string::npos || text[first] == '#') return 0;
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return 0;
  size_t semicolon = text.find(';', colon + 1);
  std::string field = text.substr(
      colon + 1, semicolon == std::string::npos ? std::string::npos : semicolon - colon - 1);
  if (field.empty() || field[0] == '$') return 0;
  Entry check;
  if (semicolon != std::string::npos) {
    std::string options = text.substr(semicolon + 1);
    if (!parseEntryOptions(options.data(), &check)) return 0;
  }
  int n = base32Decode(field.c_str(), secret, 64);
  return n >= 1 && n <= 64 ? n : 0;
}

// A sealed secret in due form on a line: "$" and base32 of a nonce and 1 to 64 bytes.
bool holdsSealed(const std::string &line) {
  std::string field;
  if (!entryField(line, &field) || field.empty() || field[0] != '$') return false;
  uint8_t bytes[80];
  int n = base32Decode(field.c_str() + 1, bytes, sizeof bytes);
  return n >= 13 && n <= 76;
}

// A line of the rest hidden after an end-of-file byte holds a sealed secret in due form; each
// line is looked at as far as a line buffer holds it and a C text sees it.
bool hiddenHoldsSealed(const std::string &hidden) {
  size_t start = 0;
  while (start < hidden.size()) {
    size_t lf = hidden.find('\n', start);
    if (lf == std::string::npos) lf = hidden.size();
    std::string line;
    for (size_t i = start; i < lf; i++)
      if (hidden[i] != '\r') line += hidden[i];
    line = line.substr(0, std::min(line.find('\0'), rewriteLineLimit));
    if (holdsSealed(line)) return true;
    start = lf + 1;
  }
  return false;
}

RewriteResult modelResult(const std::vector<std::string> &lines, const std::string &hidden,
                          bool present, bool previous) {
  // A file that is gone: the table's entries are not there, nor the header the load saw.
  if (!present) return entryTable.count > 0 || loadedKdfHeader.present ? fileChanged : ok;
  int k = 0;
  KdfHeader first{};
  bool conflicting = false;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (line.size() > rewriteLineLimit) return lineTooLong;
    KdfHeader header{};
    if (parseKdfHeaderLine(line.data(), line.size(), &header)) {
      if (!first.present) first = header;
      conflicting |= !sameKdfHeader(first, header);
    }
    if (line.compare(0, 5, "#KDF ") == 0) continue;
    if (k < entryTable.count && entryTable.entries[k].lineNumber == int32_t(i + 1)) {
      if (fuzz::modelHash(line) != entryTable.entries[k].lineHash || !fieldOf(line).found)
        return fileChanged;
      k++;
    } else if (!previous && holdsSealed(line)) {
      // No key was in force: nothing could open it once its header is replaced.
      return sealedWithoutKey;
    }
  }
  if (hiddenHoldsSealed(hidden)) return sealedInHiddenRest;
  if (conflicting) return severalHeaders;
  if (!sameKdfHeader(first, loadedKdfHeader)) return fileChanged;
  return k < entryTable.count ? fileChanged : ok;
}

// The output line must be the input line with only its secret field replaced by a sealed text
// that opens with the new key to secret.
void checkResealed(const std::string &in, const std::string &out, const uint8_t *secret, int n,
                   const Keys &keys, std::set<std::string> *nonces) {
  Field f = fieldOf(in);
  std::string prefix = in.substr(0, f.start), suffix = in.substr(f.end);
  FUZZ_CHECK(out.size() > prefix.size() + suffix.size());
  FUZZ_CHECK(out.compare(0, prefix.size(), prefix) == 0);
  FUZZ_CHECK(out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0);
  std::string sealed = out.substr(prefix.size(), out.size() - prefix.size() - suffix.size());
  FUZZ_CHECK(sealed[0] == '$');
  FUZZ_CHECK(sealed.size() == size_t(base32TextSize(12 + n)));  // "$" and the canonical text
  FUZZ_CHECK(strspn(sealed.c_str() + 1, base32Alphabet) == sealed.size() - 1);
  uint8_t opened[64];
  FUZZ_CHECK(openSealedSecretWith(keys.next, sealed.c_str(), opened) == n);
  FUZZ_CHECK(memcmp(opened, secret, size_t(n)) == 0);
  uint8_t raw[80];
  FUZZ_CHECK(base32Decode(sealed.c_str() + 1, raw, sizeof raw) == 12 + n);
  FUZZ_CHECK(nonces->insert(std::string(reinterpret_cast<char *>(raw), 12)).second);
}

void checkOutput(const std::vector<std::string> &lines, std::string after,
                 const std::string &hidden, bool previous, const Keys &keys) {
  // What an end-of-file byte hid comes last, unchanged.
  FUZZ_CHECK(after.size() >= hidden.size());
  FUZZ_CHECK(after.compare(after.size() - hidden.size(), hidden.size(), hidden) == 0);
  after.resize(after.size() - hidden.size());
  // Every written line ends with CR LF, and no line the rewrite writes holds a LF.
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t lf; (lf = after.find('\n', start)) != std::string::npos; start = lf + 1) {
    FUZZ_CHECK(lf > start && after[lf - 1] == '\r');
    out.push_back(after.substr(start, lf - 1 - start));
  }
  FUZZ_CHECK(start == after.size());
  char header[64];
  char salt[base32TextSize(16)];
  base32Encode(keys.salt, 16, salt);
  snprintf(header, sizeof header, "#KDF %lu %s", static_cast<unsigned long>(newIterations), salt);
  FUZZ_CHECK(!out.empty() && out[0] == header);

  std::set<std::string> nonces;
  size_t o = 1;
  int k = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (line.compare(0, 5, "#KDF ") == 0) continue;
    FUZZ_CHECK(o < out.size());
    uint8_t secret[64];
    int n = 0;
    if (k < entryTable.count && entryTable.entries[k].lineNumber == int32_t(i + 1)) {
      const Entry &e = entryTable.entries[k++];
      checkResealed(line, out[o], e.secret, e.secretLength, keys, &nonces);
    } else if (previous && (n = openOutside(line, keys.previous, secret)) > 0) {
      checkResealed(line, out[o], secret, n, keys, &nonces);
    } else if (k == maxEntries && (n = readPlainAfterTable(line, secret)) > 0) {
      checkResealed(line, out[o], secret, n, keys, &nonces);
    } else {
      FUZZ_CHECK(out[o] == line);
    }
    o++;
  }
  FUZZ_CHECK(o == out.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  bool previous = data[0] & 1, inserted = data[0] & 2, removed = data[0] & 4;
  std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  Keys keys;
  for (int i = 0; i < 32; i++)
    keys.previous[i] = uint8_t(i * 7 + 1), keys.next[i] = uint8_t(0xC3 ^ i * 13);
  for (int i = 0; i < 16; i++) keys.salt[i] = uint8_t(i * 29 + 5);

  std::string entryPath = fuzz::useEntryFile("totp.txt");
  std::string tempPath = fuzz::scratchDirectory() + "/totp.$$$";
  fuzz::writeFile(entryPath, bytes);
  keyState = {};
  if (previous) {
    memcpy(keyState.masterKey, keys.previous, 32);
    keyState.encryptionEnabled = 1;
  }
  loadEntries();

  if (inserted) bytes = "# edited elsewhere\n" + bytes;
  if (removed)
    unlink(entryPath.c_str());
  else if (inserted)
    fuzz::writeFile(entryPath, bytes);
  std::vector<std::string> lines = removed ? std::vector<std::string>{} : fuzz::modelLines(bytes);

  // The password change's new state.
  memcpy(keyState.masterKey, keys.next, 32);
  memcpy(keyState.kdfSalt, keys.salt, 16);
  keyState.kdfIterations = newIterations;
  keyState.encryptionEnabled = 1;
  RewriteResult rc = rewriteAllSealed(previous ? keys.previous : nullptr);
  const std::string hidden = removed ? "" : fuzz::modelHiddenRest(bytes);
  FUZZ_CHECK(rc == modelResult(lines, hidden, !removed, previous));
  FUZZ_CHECK(!fuzz::exists(tempPath));

  std::string after;
  bool present = fuzz::readFile(entryPath, &after);
  if (rc != ok) {
    FUZZ_CHECK(present == !removed);
    if (present) FUZZ_CHECK(after == bytes);
    return 0;
  }
  FUZZ_CHECK(present);
  checkOutput(lines, after, hidden, previous, keys);
  return 0;
}
