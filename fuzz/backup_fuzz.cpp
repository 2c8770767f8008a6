// readBackup over arbitrary bytes, every format behind it, with a fixed password: the list's
// invariants and the model check of every account taken (see import_check.h); a result other
// than ok leaves the list empty and has its message; what the content tells as a plain backup
// reads the same whatever the password.
#include <cstdint>
#include <cstring>

#include "fuzz/import_check.h"
#include "transfer/backup.h"
#include "transfer/import_list.h"

namespace {
constexpr char password[] = "fuzz password";  // the sealed seeds' password
ImportList list;
ImportList again;

// andOTP's sealed file names its own PBKDF2 count; the readers take up to 10,000,000, which
// is seconds of honest work, not a fault. The app writes 140,000 to 160,000; inputs asking for
// more are passed over here, so that the fuzzer's time goes to the parsing.
constexpr uint32_t fuzzedAndOtpRounds = 200000;

bool slowAndOtp(const uint8_t *data, size_t size) {
  if (size < 4 || detectBackup(data, size).format != BackupFormat::andOtpSealed) return false;
  const uint32_t rounds = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                          uint32_t(data[2]) << 8 | uint32_t(data[3]);
  return rounds > fuzzedAndOtpRounds && rounds <= 10'000'000;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 200000 || slowAndOtp(data, size)) return 0;
  memset(&list, 0x5A, sizeof list);
  const BackupResult result = readBackup(data, size, password, strlen(password), &list);
  if (result == BackupResult::ok) {
    FUZZ_CHECK(list.count > 0 || list.more > 0);
    FUZZ_CHECK(detectBackup(data, size).format != BackupFormat::unknown);
  } else {
    FUZZ_CHECK(list.count == 0 && list.more == 0);
    FUZZ_CHECK(backupResultText(result)[0] != '\0');
  }
  const BackupKind kind = detectBackup(data, size);
  if (!kind.sealed) {
    memset(&again, 0xA5, sizeof again);
    FUZZ_CHECK(readBackup(data, size, "other", 5, &again) == result);
    FUZZ_CHECK(again.count == list.count && again.more == list.more);
    for (int i = 0; i < list.count; i++) {
      FUZZ_CHECK(again.items[i].refusal == list.items[i].refusal);
      FUZZ_CHECK(strcmp(again.items[i].account.name, list.items[i].account.name) == 0);
    }
  }
  fuzz::checkList(list, size > 0 && (data[0] & 1));
  return 0;
}
