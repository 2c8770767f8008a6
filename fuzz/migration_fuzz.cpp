// The migration message reader over arbitrary bytes: a message it takes gives accounts that
// come back whole through their entry lines and links (see import_check.h); one it refuses
// leaves the list as it was. The same bytes, as a link's base64 data, must give the same items,
// or the one refused item that stands for a broken or empty message.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/import_check.h"
#include "transfer/account.h"
#include "transfer/import_list.h"
#include "transfer/migration.h"

namespace {
ImportList direct;
ImportList linked;

std::string linkOf(const uint8_t *data, size_t size) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string link = "otpauth-migration://offline?data=";
  for (size_t i = 0; i < size; i += 3) {
    size_t n = size - i < 3 ? size - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; k++) group = group << 8 | (k < n ? data[i + k] : 0u);
    for (size_t k = 0; k <= n; k++) {
      char c = alphabet[(group >> (18 - 6 * k)) & 63];
      link += c == '+' ? std::string("%2B") : c == '/' ? std::string("%2F") : std::string(1, c);
    }
  }
  return link;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > migrationMessageMax) return 0;
  direct = {};
  const bool whole = readMigrationMessage(data, size, &direct);
  if (!whole) FUZZ_CHECK(direct.count == 0 && direct.more == 0);

  const std::string link = linkOf(data, size);
  linked = {};
  readMigrationUri(link.data(), link.size(), &linked);
  if (whole && direct.count > 0) {
    FUZZ_CHECK(linked.count == direct.count && linked.more == direct.more);
    for (int i = 0; i < direct.count; i++) {
      FUZZ_CHECK(linked.items[i].refusal == direct.items[i].refusal);
      FUZZ_CHECK(memcmp(&linked.items[i].account, &direct.items[i].account,
                        sizeof direct.items[i].account) == 0);
    }
  } else {
    FUZZ_CHECK(linked.count == 1 && linked.more == 0);
    FUZZ_CHECK(linked.items[0].refusal ==
               (whole ? UriRefusal::noMigrationData : UriRefusal::badMigrationData));
  }
  fuzz::checkList(direct, size > 0 && (data[0] & 1));
  return 0;
}
