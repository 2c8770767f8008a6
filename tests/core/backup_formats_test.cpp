// The 2FAS, andOTP and Bitwarden readers on backups that Python's cryptography package writes at
// test time (tests/backup/*_fixture.py): every account named and refused as a link would be,
// every TOTP code as oathtool computes it, and each fault refused with its own result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "code_kinds.h"
#include "otp/code.h"
#include "otp/totp.h"
#include "tool_output.h"
#include "store/entry_rules.h"
#include "transfer/backup.h"

using enum UriRefusal;

namespace {
// The non-ASCII letter makes the byte count differ from the character count: 12 characters, 13
// bytes in UTF-8. The space means it must stay quoted on the writers' command line, and since the
// quotes there are single ones, a single quote must never be added here.
constexpr char password[] = "pässwort: 42";

// The accounts of tests/backup/backup_accounts.py as each format brings them in.
struct Expected {
  // The label as the reader builds it, issuer and account joined by a colon. It is compared byte
  // for byte, so colons and accents inside the parts must survive.
  const char *name;
  const char *twoFasName;  // where the service's name stands in for a missing issuer
  UriRefusal refusal;
  const char *secret;  // base32, for oathtool
  // Read twice: parseAlgorithmName turns it into the number the reader should have stored, and
  // oathtoolCode takes it as text. The STEAM row leaves the loop before it would reach
  // oathtoolCode.
  const char *algorithm;
  int digits;
  // Compared with the stored interval for the counter-based account too, so that row needs its 30
  // as well.
  int period;
  long long counter = -1;  // an HOTP account's, as every writer gives it; -1: TOTP or Steam
};
// The ASCII digits 1234567890 repeated up to 64 bytes. That takes 103 base32 characters: 103 · 5 =
// 515 bits, of which 512 are the secret and 3 are left over.
constexpr char secret64[] =
    "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3"
    "TQOJQGEZDGNA";
// The order is part of the expectation: item i of the list read is compared with row i here, so a
// new account has to take the same place in the fixtures.
const Expected accounts[] = {
    {"Example:alice@example.com", nullptr, none, "JBFHX9CSUMMI2IFV", "SHA1", 6, 30},
    {"Bänk: Zürich:jörg:main", nullptr, none, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "SHA256", 7, 15},
    {"Ωmega:7", "Service:Ωmega:7", none, secret64, "SHA512", 8, 60},
    {"Ünïcode", nullptr, none, "ONSWG4TFOQYTEMZUGU3DOOBZ", "SHA1", 8, 45},
    {"Counter:bob", nullptr, none, "JBSWY3DPEHPK3PXQ", "SHA1", 6, 30, 3},
    {"Steam:gamer", nullptr, none, "JBSWY3DPEHPK3PXR", "STEAM", 5, 30},
};

// Set once by SetUpTestSuite and read by fileBytes, so no fixture can be opened before the suite
// is set up.
std::string directory;  // where the writers put this run's fixtures

using tooltest::oathtoolCode;
std::string run(const std::string &command) { return tooltest::commandOutput(command); }

// A file that cannot be opened comes back as an empty string, not as an error. That is why read()
// checks for emptiness: otherwise a missing fixture could pass for a backup that is refused.
std::string fileBytes(const std::string &name) {
  std::ifstream in(directory + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class BackupFormats : public testing::Test {
 protected:
  // The writers run once for the whole suite, which is enough because the tests just read the
  // files.
  static void SetUpTestSuite() {
    // A writable array and not a pointer to a literal, because mkdtemp puts the final name in
    // place of the X's.
    char pattern[] = "/tmp/kavrin-backups-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    directory = pattern;
    for (const char *writer : {"twofas_fixture.py", "andotp_fixture.py", "bitwarden_fixture.py"}) {
      // The trailing echo turns the writer's exit status into output, the one thing run() hands
      // back. The single quotes keep the shell from splitting the password at its space.
      const std::string command = std::string("python3 ") + KAVRIN_BACKUP_SCRIPTS + "/" +
                                  writer + " " + directory + " '" + password + "'; echo $?";
      ASSERT_EQ("0", run(command)) << writer;
    }
  }
  // Removes the directory with its contents, so the names the writers chose need not be repeated
  // here.
  static void TearDownTestSuite() { run("rm -rf '" + directory + "'"); }

  // Reads a fixture into the shared list and returns the result. The password's length is counted
  // in bytes by strlen. The emptiness check is an EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  BackupResult read(const std::string &name, const char *with) {
    const std::string bytes = fileBytes(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return readBackup(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), with,
                      strlen(with), list.get());
  }

  // GoogleTest builds a new fixture object for each test, so no rows pass from one test to
  // another. The cases looped over within one test do share the list.
  std::unique_ptr<ImportList> list = std::make_unique<ImportList>();  // too large for the stack
};

TEST_F(BackupFormats, EveryAccountIsReadWithTheCodesOathtoolGives) {
  struct Case {
    const char *file;
    bool twoFas;
  };
  // Every file here holds the same accounts, so a difference between two formats or two layouts of
  // one format shows up as a failure in one trace.
  const Case cases[] = {
      {"twofas-plain.2fas", true},         {"twofas-plain-v1.2fas", true},
      {"twofas-sealed.2fas", true},        {"twofas-sealed-noref.2fas", true},
      {"andotp-plain.json", false},        {"andotp-sealed.json.aes", false},
      {"andotp-sealed-old.json.aes", false}, {"bitwarden.json", false},
  };
  // 59 and 1111111109 are the last seconds of a 30-second step (59 / 30 gives step 1, and 60 would
  // begin step 2), where an error of one second changes the code. 2000000000 falls inside a step.
  const uint32_t times[] = {59, 1111111109, 2000000000};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(BackupResult::ok, read(c.file, password));
    // Has to stop the test when it fails, since the loop below indexes the list by the table's
    // size.
    ASSERT_EQ(int(std::size(accounts)), list->count);
    EXPECT_EQ(0, list->more);
    for (size_t i = 0; i < std::size(accounts); i++) {
      const Expected &e = accounts[i];
      const ImportItem &item = list->items[i];
      SCOPED_TRACE(e.name);
      // The second name applies just to the 2FAS files and to the row that has one: the account
      // without an issuer is "Service:Ωmega:7" there and "Ωmega:7" elsewhere.
      EXPECT_STREQ(c.twoFas && e.twoFasName != nullptr ? e.twoFasName : e.name, item.account.name);
      EXPECT_EQ(e.refusal, item.refusal);
      if (e.refusal != none) {
        EXPECT_EQ(0, item.account.secretLength);  // a refused row keeps no secret
        continue;
      }
      int32_t algorithm = -1;
      ASSERT_TRUE(parseAlgorithmName(e.algorithm, &algorithm));
      EXPECT_EQ(algorithm, item.account.algorithm);
      EXPECT_EQ(e.digits, item.account.digits);
      EXPECT_EQ(e.period, item.account.interval);
      // The sign of the expected counter tells the kind: -1 demands an account that is not
      // counter-based, 3 demands one that is.
      EXPECT_EQ(e.counter >= 0, item.account.counterBased);
      if (e.counter >= 0) {
        // HOTP: its counter, and oathtool's code there.
        EXPECT_EQ(uint64_t(e.counter), item.account.counter);
        char code[codeTextSize];
        codeTextAt(item.account.algorithm, item.account.secret,
                   size_t(item.account.secretLength), item.account.digits,
                   uint64_t(e.counter), code);
        EXPECT_EQ(tooltest::oathtoolHotp(e.secret, e.digits, uint64_t(e.counter)), code);
        continue;
      }
      for (uint32_t at : times) {
        // Steam codes are not plain decimal digits, so they are compared with the Python
        // reference, and the code is made with the fixed Steam digits and interval.
        if (algorithm == STEAM) {
          const TotpCode code = totpAt(STEAM, item.account.secret,
                                       size_t(item.account.secretLength), steamDigits,
                                       steamInterval, at);
          EXPECT_EQ(tooltest::pythonSteamCode(e.secret, at), code.text) << at;
          continue;
        }
        // Our side uses what the reader stored and oathtool's side uses the table, so a field
        // misread from the backup gives a different code.
        const TotpCode code =
            totpAt(item.account.algorithm, item.account.secret, size_t(item.account.secretLength),
                   item.account.digits, uint32_t(item.account.interval), at);
        EXPECT_EQ(oathtoolCode(e.secret, e.algorithm, e.digits, e.period, at), code.text) << at;
      }
    }
  }
}

TEST_F(BackupFormats, EachFaultIsRefusedWithItsResultAndNothingRead) {
  struct Case {
    const char *file;
    // Hides the outer password inside the struct alone; the rows below still mean the one the
    // fixtures were sealed with.
    const char *password;
    BackupResult result;
  };
  using enum BackupResult;
  // With a reference, the password is judged before the body. A changed reference therefore looks
  // like a wrong password even when the right one is given, while a changed body or tag after a
  // good reference is damage.
  const Case cases[] = {
      {"twofas-sealed.2fas", "wrong", wrongPassword},
      {"twofas-sealed-noref.2fas", "wrong", wrongPassword},
      {"twofas-flip-reference.2fas", password, wrongPassword},
      {"twofas-flip-body.2fas", password, damaged},
      {"twofas-flip-tag.2fas", password, damaged},
      // Without a reference the tag that fails cannot say which of the two it was.
      {"twofas-noref-flip-body.2fas", password, wrongPassword},
      {"twofas-sealed-not-json.2fas", password, damaged},
      {"twofas-version5.2fas", password, unsupportedVersion},
      {"twofas-truncated.2fas", password, notABackup},
      {"twofas-wrong-types.2fas", password, damaged},
      {"andotp-sealed.json.aes", "wrong", wrongPassword},
      // The old layout has no count, and its nonce reads as one beyond the limit: what fails
      // to open then is refused as the count it shows.
      {"andotp-sealed-old.json.aes", "wrong", tooCostly},
      {"andotp-flip-body.json.aes", password, wrongPassword},
      {"andotp-flip-tag.json.aes", password, wrongPassword},
      {"andotp-flip-count.json.aes", password, wrongPassword},
      // Refused from the count alone: twenty million rounds are never derived.
      {"andotp-count-20m.json.aes", password, tooCostly},
      {"andotp-count-0.json.aes", password, damaged},
      {"andotp-sealed-not-json.json.aes", password, damaged},
      {"andotp-sealed-not-andotp.json.aes", password, damaged},
      {"andotp-short.json.aes", password, notABackup},
      {"andotp-truncated.json", password, notABackup},
      {"andotp-wrong-types.json", password, notABackup},
      {"andotp-empty.json", password, noAccounts},
      {"bitwarden-password.json", password, sealedExport},
      {"bitwarden-account.json", password, sealedExport},
      {"bitwarden-truncated.json", password, notABackup},
      {"bitwarden-wrong-types.json", password, damaged},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // A count no refused file could leave by itself: finding 0 afterwards shows that the reader
    // cleared the list, although the list is reused from case to case.
    list->count = 7;
    EXPECT_EQ(c.result, read(c.file, c.password));
    EXPECT_EQ(0, list->count);
    EXPECT_STRNE("", backupResultText(c.result));
  }
}

TEST_F(BackupFormats, AFieldOfTheWrongTypeRefusesItsAccountAlone) {
  struct Case {
    const char *file;
    // One entry for each row of the file, in the file's order.
    std::vector<UriRefusal> refusals;
  };
  const Case cases[] = {
      {"twofas-bad-rows.2fas",
       {secretNotBase32, badDigits, badAlgorithm, badInterval, unknownType, unknownType}},
      {"andotp-bad-rows.json", {noSecret, badDigits, badInterval, unknownType, badAlgorithm}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // The file as a whole still reads as ok although every row in it is refused; the faults are
    // told row by row.
    ASSERT_EQ(BackupResult::ok, read(c.file, password));
    ASSERT_EQ(int(c.refusals.size()), list->count);
    for (size_t i = 0; i < c.refusals.size(); i++) {
      EXPECT_EQ(c.refusals[i], list->items[i].refusal) << i;
      // Named still, so that the user can tell which it was.
      EXPECT_EQ(0, strncmp("Example", list->items[i].account.name, 7)) << i;
    }
  }
}

TEST_F(BackupFormats, TheFormatIsToldByTheContent) {
  struct Case {
    // The "=" form keeps small inputs in the table. Such bytes end at the first NUL, because they
    // are built from a C string.
    const char *file;  // or the bytes themselves, after "="
    BackupFormat format;
    // What detection alone reports. The password-protected Bitwarden exports expect false here,
    // yet reading them gives sealedExport, so this flag does not foretell that result.
    bool sealed;
  };
  using enum BackupFormat;
  const Case cases[] = {
      {"twofas-plain.2fas", twoFas, false},
      {"twofas-plain-v1.2fas", twoFas, false},
      {"twofas-sealed.2fas", twoFas, true},
      {"twofas-sealed-noref.2fas", twoFas, true},
      {"andotp-plain.json", andOtp, false},
      {"andotp-empty.json", andOtp, false},
      {"andotp-sealed.json.aes", andOtpSealed, true},
      {"andotp-sealed-old.json.aes", andOtpSealed, true},
      {"bitwarden.json", bitwarden, false},
      {"bitwarden-password.json", bitwarden, false},
      {"bitwarden-account.json", bitwarden, false},
      {"=otpauth://totp/a?secret=JBFHX9CSUMMI2IFV\n", links, false},
      {"=\xEF\xBB\xBF  otpauth-migration://offline?data=AA\n", links, false},
      {"={\"name\": \"a list of something else\"}", unknown, false},
      {"=[{\"secret\": \"JBFHX9CSUMMI2IFV\"}]", unknown, false},
      {"=short", unknown, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = c.file[0] == '=' ? std::string(c.file + 1) : fileBytes(c.file);
    const BackupKind kind =
        detectBackup(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    EXPECT_EQ(c.format, kind.format);
    EXPECT_EQ(c.sealed, kind.sealed);
  }
}
}  // namespace
