// parseEntryOptions on arbitrary texts, against a model written from the format's rules:
// pieces split at ",", blanks and tabs trimmed, upper-cased; the algorithm (or STEAM), the
// digits 6 to 8 and the step 1 to 86400 seconds (for STEAM only 5 and 30); a fourth piece
// "hotp=N" with N of 1 to 19 digits up to 2^63 - 1, which no Steam account and no step may
// come with; a fifth piece must be empty.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "otp/code.h"
#include "otp/hash.h"
#include "store/entry.h"
#include "store/entry_options.h"
#include "store/load.h"

namespace {
constexpr size_t maxText = 600;  // longer than any options field of a 511-character line

struct Options {
  int32_t algorithm = SHA1, digits = 6, interval = 30;
  bool counterBased = false;
  uint64_t counter = 0;
};

std::string trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "HOTP=N" (already upper-cased), blanks allowed around either side of the "=".
bool counterPiece(const std::string &piece, uint64_t *counter) {
  const size_t equals = piece.find('=');
  if (equals == std::string::npos || trimmed(piece.substr(0, equals)) != "HOTP") return false;
  const std::string digits = trimmed(piece.substr(equals + 1));
  if (digits.empty() || digits.size() > 19) return false;
  unsigned __int128 value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value > 9223372036854775807u) return false;
  *counter = uint64_t(value);
  return true;
}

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
  bool intervalGiven = false;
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
      const bool steam = options->algorithm == STEAM;
      if (number == 0) {
        for (int a : {SHA1, SHA256, SHA512})
          if (piece == algorithmName(a)) options->algorithm = a, good = true;
        if (piece == "STEAM") options->algorithm = STEAM, good = true;
      } else if (number == 1) {
        good = wholeNumber(piece, steam ? 5 : 6, steam ? 5 : 8, &options->digits);
      } else if (number == 2) {
        good = intervalGiven = wholeNumber(piece, steam ? 30 : 1, steam ? 30 : 86400,
                                           &options->interval);
      } else if (number == 3) {
        good = options->counterBased = counterPiece(piece, &options->counter);
      }
      if (!good) return false;
    }
    if (comma == std::string::npos) {
      if (options->counterBased && (options->algorithm == STEAM || intervalGiven)) return false;
      if (options->algorithm == STEAM) options->digits = 5, options->interval = 30;
      return true;
    }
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
    FUZZ_CHECK(entry.counterBased == expected.counterBased);
    FUZZ_CHECK(!expected.counterBased || entry.counter == expected.counter);
  }

  // No options text at all: the defaults.
  FUZZ_CHECK(parseEntryOptions(nullptr, &entry));
  FUZZ_CHECK(entry.algorithm == SHA1 && entry.digits == 6 && entry.interval == 30 &&
             !entry.counterBased);
  return 0;
}
