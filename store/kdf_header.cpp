// Finding the key-derivation header: "#KDF <iterations> <base32 salt>".
#include <cstring>

#include "otp/base32.h"
#include "store/data_file.h"
#include "store/entry_file.h"
#include "store/decimal.h"
#include "store/load.h"
#include "store/text_line.h"
#include "vault/master_key.h"

namespace {
constexpr int headerLineSize = 512;
constexpr int saltSize = int(sizeof keyState.kdfSalt);

int isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True, with the header's values, when the line is a valid header.
bool parseHeader(const char *line, uint32_t *iterations, uint8_t salt[saltSize]) {
  if (strncmp(line, "#KDF ", 5) != 0) return false;
  const char *number = line + 5;
  while (isSpace(*number)) number++;
  long long value = 0;
  const char *end = readDecimal(number, &value);
  // Exactly a blank after the number: a tab there is refused.
  if (end == nullptr || value < 1 || value > maxKdfIterations || *end != ' ') return false;
  if (base32Decode(end, salt, saltSize) != saltSize) return false;
  *iterations = uint32_t(value);
  return true;
}
}  // namespace

bool readKdfHeader() {
  FILE *file = nullptr;
  if (dataFilePathTooLong || openEntryFile(dataFilePath, &file) != entryFileOpened) return false;
  char line[headerLineSize];
  uint32_t iterations = 0;
  uint8_t salt[saltSize];
  bool found = false;
  while (!found && readTextLine(file, line, sizeof line) != 0)
    found = parseHeader(line, &iterations, salt);
  fclose(file);
  if (found) {
    keyState.kdfIterations = iterations;
    memcpy(keyState.kdfSalt, salt, sizeof salt);
  }
  return found;
}
