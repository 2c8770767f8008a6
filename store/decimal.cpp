// Decimal numbers that saturate instead of overflowing.
#include "store/decimal.h"

namespace {
// Far beyond every range checked, far below the overflow of long long.
constexpr long long saturation = 1000000000000LL;
}  // namespace

const char *readDecimal(const char *text, long long *value) {
  int negative = 0;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return nullptr;
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; text++)
    if (v < saturation) v = v * 10 + (*text - '0');
  *value = negative ? -v : v;
  return text;
}

DecimalRead readWholeDecimal(const char *text, long long low, long long high, long long *value) {
  long long v = 0;
  const char *end = readDecimal(text, &v);
  if (end == nullptr || *end != '\0') return DecimalRead::notANumber;
  if (v < low || v > high) return DecimalRead::outOfRange;
  *value = v;
  return DecimalRead::ok;
}
