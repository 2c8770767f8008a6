// parseEntryOptions on arbitrary texts, against a model written from the format's rules:
// pieces split at ",", blanks and tabs trimmed, upper-cased; the algorithm, the digits 6 to 8
// and the step 1 to 86400 seconds; a fourth piece must be empty.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "otp/hash.h"
#include "store/entry.h"
#include "store/entry_options.h"
#include "store/load.h"

namespace {
constexpr size_t maxText = 600;  // longer than any options field of a 511-character line

struct Options {
  int32_t algorithm = SHA1, digits = 6, interval = 30;
};

// An optionally signed decimal that takes the whole piece, within low..high.
bool wholeNumber(const std::string &piece, long long low, long long high, int32_t *out) {
  size_t i = 0;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  if (i == piece.size()) return false;
  long long value = 0;
  for (; i < piece.size(); i++) {
    if (piece[i] < '0' || piece[i] > '9') return false;
    value = value > high ? value : value * 10 + (piece[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  *out = int32_t(value);
  return true;
}

bool modelOptions(const std::string &text, Options *options) {
  size_t start = 0;
  for (int number = 0;; number++) {
    size_t comma = text.find(',', start);
    std::string piece =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t first = piece.find_first_not_of(" \t");
    piece = first == std::string::npos
                ? ""
                : piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
    for (char &c : piece)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (!piece.empty()) {
      bool good = false;
      if (number == 0) {
        for (int a : {SHA1, SHA256, SHA512})
          if (piece == algorithmName(a)) options->algorithm = a, good = true;
      } else if (number == 1) {
        good = wholeNumber(piece, 6, 8, &options->digits);
      } else if (number == 2) {
        good = wholeNumber(piece, 1, 86400, &options->interval);
      }
      if (!good) return false;
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > maxText) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = fuzz::cText(text);

  // The text sits at the end of a buffer with guard bytes after it: parsing works in place
  // and must not step past the NUL.
  static char buffer[maxText + 1 + 16];
  memset(buffer, 0xA5, sizeof buffer);
  memcpy(buffer, text.c_str(), text.size() + 1);
  Entry entry;
  memset(&entry, 0x5A, sizeof entry);
  bool accepted = parseEntryOptions(buffer, &entry);
  for (size_t i = text.size() + 1; i < sizeof buffer; i++) FUZZ_CHECK(uint8_t(buffer[i]) == 0xA5);

  Options expected;
  bool valid = modelOptions(text, &expected);
  FUZZ_CHECK(accepted == valid);
  if (valid) {
    FUZZ_CHECK(entry.algorithm == expected.algorithm);
    FUZZ_CHECK(entry.digits == expected.digits);
    FUZZ_CHECK(entry.interval == expected.interval);
  }

  // No options text at all: the defaults.
  FUZZ_CHECK(parseEntryOptions(nullptr, &entry));
  FUZZ_CHECK(entry.algorithm == SHA1 && entry.digits == 6 && entry.interval == 30);
  return 0;
}
