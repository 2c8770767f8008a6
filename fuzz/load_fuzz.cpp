// loadEntries and readKdfHeader on arbitrary file bytes. Beside the table's own invariants
// (at most 100 entries, names ended within 48 bytes, sound values, line numbers rising), each
// line is judged again from the format's rules with the codec, the sealing and the options
// parser as building blocks: the table must hold exactly the lines so judged valid.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "otp/code.h"
#include "store/entry.h"
#include "store/entry_options.h"
#include "store/load.h"
#include "otp/base32.h"
#include "vault/master_key.h"

namespace {
constexpr size_t loadLineLimit = 511;

struct Expected {
  std::vector<Entry> entries;
  int invalid = 0;
};

// The line as the loader works on it: its first 511 characters, up to a NUL, without
// trailing blanks, tabs, CR and LF.
std::string loaderText(const std::string &line) {
  std::string text = fuzz::cText(line.substr(0, loadLineLimit));
  while (!text.empty() && strchr(" \t\r\n", text.back()) != nullptr) text.pop_back();
  return text;
}

// 1 and the record when the line is a valid entry line, 0 when it is blank or a comment,
// -1 when it is invalid.
int judgeLine(const std::string &text, Entry *entry) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return 0;
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return -1;
  std::string field = text.substr(colon + 1);
  size_t semicolon = field.find(';');
  std::string options;
  bool hasOptions = semicolon != std::string::npos;
  if (hasOptions) {
    options = field.substr(semicolon + 1);
    field.resize(semicolon);
  }
  int n;
  if (!field.empty() && field[0] == '$')
    n = keyState.encryptionEnabled
            ? openSealedSecretWith(keyState.masterKey, field.c_str(), entry->secret)
            : -1;
  else
    n = base32Decode(field.c_str(), entry->secret, 64);
  if (n < 1 || n > 64) return -1;
  if (!parseEntryOptions(hasOptions ? options.data() : nullptr, entry)) return -1;
  entry->secretLength = n;
  snprintf(entry->name, sizeof entry->name, "%s", text.substr(0, colon).c_str());
  return 1;
}

Expected judgeFile(const std::vector<std::string> &lines) {
  Expected expected;
  for (size_t i = 0; i < lines.size() && expected.entries.size() < maxEntries; i++) {
    std::string text = loaderText(lines[i]);
    Entry entry{};
    int kind = judgeLine(text, &entry);
    if (kind < 0) expected.invalid++;
    if (kind <= 0) continue;
    entry.lineNumber = int32_t(i + 1);
    entry.lineHash = fuzz::modelHash(text);
    expected.entries.push_back(entry);
  }
  return expected;
}

void checkTable(const Expected &expected) {
  FUZZ_CHECK(entryTable.count >= 0 && entryTable.count <= maxEntries);
  int32_t previousLine = 0;
  for (int i = 0; i < entryTable.count; i++) {
    const Entry &e = entryTable.entries[i];
    FUZZ_CHECK(memchr(e.name, '\0', sizeof e.name) != nullptr);
    FUZZ_CHECK(e.secretLength >= 1 && e.secretLength <= 64);
    // Steam's fixed digits and step, or the ranges; a counter only without Steam.
    FUZZ_CHECK(e.algorithm >= 0 && e.algorithm <= STEAM);
    if (e.algorithm == STEAM)
      FUZZ_CHECK(e.digits == 5 && e.interval == 30 && !e.counterBased);
    else
      FUZZ_CHECK(e.digits >= 6 && e.digits <= 8);
    FUZZ_CHECK(e.interval >= 1 && e.interval <= 86400);
    FUZZ_CHECK(!e.counterBased || e.counter <= maxCounter);
    FUZZ_CHECK(e.lineNumber > previousLine);
    previousLine = e.lineNumber;
  }
  FUZZ_CHECK(size_t(entryTable.count) == expected.entries.size());
  for (int i = 0; i < entryTable.count; i++) {
    const Entry &e = entryTable.entries[i];
    const Entry &m = expected.entries[size_t(i)];
    FUZZ_CHECK(e.lineNumber == m.lineNumber);
    FUZZ_CHECK(e.lineHash == m.lineHash);
    FUZZ_CHECK(strcmp(e.name, m.name) == 0);
    FUZZ_CHECK(e.secretLength == m.secretLength);
    FUZZ_CHECK(memcmp(e.secret, m.secret, size_t(m.secretLength)) == 0);
    FUZZ_CHECK(e.algorithm == m.algorithm && e.digits == m.digits && e.interval == m.interval);
    FUZZ_CHECK(e.counterBased == m.counterBased && e.counter == m.counter);
  }
  FUZZ_CHECK(memchr(statusText, '\0', sizeof statusText) != nullptr);
  char status[statusTextSize] = "";
  if (expected.invalid > 0)
    snprintf(status, sizeof status, "%d invalid line(s) skipped", expected.invalid);
  FUZZ_CHECK(strcmp(statusText, status) == 0);
}

// The first valid "#KDF <count> <salt>" line, or none.
bool modelHeader(const std::vector<std::string> &lines, uint32_t *iterations, uint8_t salt[16]) {
  for (const std::string &line : lines) {
    std::string text = fuzz::cText(line.substr(0, loadLineLimit));
    if (text.compare(0, 5, "#KDF ") != 0) continue;
    size_t i = 5;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t digits = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
      if (value <= maxKdfIterations) value = value * 10 + (text[i] - '0');
    if (i == digits || i >= text.size() || text[i] != ' ') continue;
    if (negative) value = -value;
    if (value < 1 || value > maxKdfIterations) continue;
    if (base32Decode(text.c_str() + i, salt, 16) != 16) continue;
    *iterations = uint32_t(value);
    return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  keyState = {};
  for (int i = 0; i < 32; i++) keyState.masterKey[i] = uint8_t(i * 7 + 1);
  keyState.encryptionEnabled = data[0] & 1;
  std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  fuzz::writeFile(fuzz::useEntryFile("totp.txt"), bytes);
  std::vector<std::string> lines = fuzz::modelLines(bytes);

  memset(&entryTable, 0x5A, sizeof entryTable);
  loadEntries();
  checkTable(judgeFile(lines));

  KeyState before = keyState;
  uint32_t iterations = 0;
  uint8_t salt[16];
  bool header = modelHeader(lines, &iterations, salt);
  int found = readKdfHeader();
  FUZZ_CHECK(found == (header ? 1 : 0));
  if (header) {
    FUZZ_CHECK(keyState.kdfIterations == iterations);
    FUZZ_CHECK(memcmp(keyState.kdfSalt, salt, 16) == 0);
  } else {
    FUZZ_CHECK(memcmp(&before, &keyState, sizeof before) == 0);
  }
  return 0;
}
