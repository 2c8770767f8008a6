// Aegis vaults written and read by Python's cryptography package (tests/backup/aegis_fixture.py),
// apart from the program: what it writes is read account by account, with codes checked
// against oathtool; what is broken is refused for its reason; what the program writes, plain
// and sealed, Python reads back and so does the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code_kinds.h"
#include "otp/base32.h"
#include "otp/code.h"
#include "tool_output.h"
#include "otp/hash.h"
#include "otp/totp.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "transfer/aegis_write.h"
#include "transfer/backup.h"
#include "transfer/export_file.h"
#include "transfer/import_list.h"
#include "vault/system_random.h"

using enum UriRefusal;

namespace {
// The path goes unquoted into shell command lines, so the macro must be a string literal whose
// path holds no blanks.
const std::string fixture = std::string(KAVRIN_BACKUP_SCRIPTS) + "/aegis_fixture.py";
// Holds a blank and a letter outside ASCII, so commands put it in single quotes and strlen counts
// its UTF-8 bytes, one more than its characters.
constexpr char password[] = "correct hörse";

// One row serves twice: type to period go to Python as a line of text, and the same values, with
// kavrinName and refusal, are what the program's reading is held against. Rows are filled by
// position, so the order of the fields matters.
struct Account {
  const char *type, *issuer, *name, *secret, *algo;
  int digits, period;  // period: an hotp entry's counter
  const char *kavrinName;  // the name the program gives it
  // none marks an account the program takes; with another value expectAccounts compares the reason
  // and the name and stops there.
  UriRefusal refusal;
};

// Secrets of a multiple of 5 bytes, so that base32 without padding reads back the same.
const Account accounts[] = {
    {"totp", "Bänk", "jo:work", "JBSWY3DPEHPK3PXP", "SHA1", 6, 30, "Bänk:jo:work", none},
    {"totp", "", "Ünïcødé", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "SHA256", 7, 15, "Ünïcødé",
     none},
    {"totp", "Example", "", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
     "SHA512", 8, 60, "Example", none},
    {"totp", "Mail", "me@example.org", "ONSWG4TFOQYTEMZU", "SHA1", 6, 45, "Mail:me@example.org",
     none},
    {"hotp", "Counter", "c", "JBSWY3DPEHPK3PXP", "SHA1", 6, 17, "Counter:c", none},
    {"hotp", "", "big", "GEZDGNBVGY3TQOJQ", "SHA1", 8, 0, "big", none},
    {"steam", "Steam", "gamer", "JBSWY3DPEHPK3PXP", "SHA1", 5, 30, "Steam:gamer", none},
    // The type decides: a totp entry with the issuer Steam is TOTP.
    {"totp", "Steam", "old", "ONSWG4TFOQYTEMZU", "SHA1", 6, 30, "Steam:old", none},
    {"yandex", "Yandex", "y", "JBSWY3DPEHPK3PXP", "SHA256", 8, 30, "Yandex:y", unknownType},
};

// A scratch directory for one test, removed with what it holds.
struct Scratch {
  std::string path;
  Scratch() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kavrin-aegis-XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
  }
  ~Scratch() { (void)!system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const char *name) const { return path + "/" + name; }
};

// A command's standard output; its status in *status.
std::string run(const std::string &command, int *status = nullptr) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  // *status stays untouched here, which is why callers that check it preset -1: a command that
  // could not start then doesn't pass for one that ended with 0.
  if (pipe == nullptr) return output;
  char chunk[512];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  // pclose waits for the command and gives its wait status, not the bare exit code: exit 0 is 0,
  // but exit 1 comes out as 256 on Linux. Compare it with 0 alone.
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return output;
}

using tooltest::oathtoolCode;
using tooltest::oathtoolHotp;
using tooltest::pythonSteamCode;

// Seven fields parted by tabs, as in "hotp, Counter, c, secret, SHA1, 6, 17". The fixture's write
// command takes this form and its read command must print it, so a change here needs the same
// change in the script. No field may hold a tab or a line break.
std::string accountLine(const Account &a) {
  return std::string(a.type) + "\t" + a.issuer + "\t" + a.name + "\t" + a.secret + "\t" +
         a.algo + "\t" + std::to_string(a.digits) + "\t" + std::to_string(a.period) + "\n";
}

// The vault Python writes of accounts, with the fixture's options; its bytes.
std::string pythonVault(const Scratch &dir, const std::vector<Account> &list,
                        const std::string &options) {
  std::string table;
  for (const Account &a : list) table += accountLine(a);
  FILE *f = fopen((dir / "accounts.tsv").c_str(), "w");
  fputs(table.c_str(), f);
  fclose(f);
  int status = -1;
  run("python3 " + fixture + " write " + (dir / "accounts.tsv") + " " + (dir / "vault.json") +
          " " + options,
      &status);
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return a
  // string.
  EXPECT_EQ(0, status) << options;
  uint8_t *bytes = nullptr;
  size_t length = 0;
  EXPECT_EQ(BackupResult::ok, readBackupFile((dir / "vault.json").c_str(), &bytes, &length));
  // Copied before the buffer is freed; the length is given because the vault is bytes, not a
  // terminated string.
  std::string vault(reinterpret_cast<char *>(bytes), length);
  freeBackupBytes(bytes, length);
  return vault;
}

// Shared by the whole file: readVault fills it, expectAccounts and the tests look at it, so a
// result must be checked before the next read. Parameters called list in the helpers hide it and
// are the expected rows instead.
ImportList list;

BackupResult readVault(const std::string &vault, const char *pass = password) {
  return readBackup(reinterpret_cast<const uint8_t *>(vault.data()), vault.size(), pass,
                    pass != nullptr ? strlen(pass) : 0, &list);
}

// Every item of list is the account of the table, taken or refused as the table says; a taken
// one gives oathtool's codes.
void expectAccounts(const std::vector<Account> &table) {
  // Guards the indexing below, as items are matched to rows by position. A failed ASSERT leaves
  // this function only; the calling test goes on.
  ASSERT_EQ(int(table.size()), list.count);
  EXPECT_EQ(0, list.more);
  for (size_t i = 0; i < table.size(); i++) {
    const Account &a = table[i];
    const ImportItem &item = list.items[i];
    SCOPED_TRACE(a.kavrinName);
    EXPECT_EQ(a.refusal, item.refusal);
    EXPECT_STREQ(a.kavrinName, item.account.name);
    // A refused account has no secret or code worth comparing, and the loop goes on, because one
    // refusal must not disturb the rows after it.
    if (a.refusal != none) continue;
    uint8_t secret[maxSecretLength];
    const int length = base32Decode(a.secret, secret, sizeof secret);
    // The lengths must agree before memcmp, which compares as many bytes as the table's secret
    // has.
    ASSERT_EQ(length, item.account.secretLength);
    EXPECT_EQ(0, memcmp(secret, item.account.secret, size_t(length)));
    const ImportedAccount &account = item.account;
    const std::string type = a.type;
    if (type == "hotp") {
      // Its counter, and oathtool's codes from it on.
      EXPECT_TRUE(account.counterBased);
      // The period column is the counter here: the row with 17 must give counter 17 and the codes
      // at 17 and 18, while its interval is the fixed 30.
      EXPECT_EQ(uint64_t(a.period), account.counter);
      EXPECT_EQ(30, account.interval);
      for (const uint64_t counter : {uint64_t(a.period), uint64_t(a.period) + 1}) {
        char code[codeTextSize];
        codeTextAt(account.algorithm, account.secret, size_t(account.secretLength),
                   account.digits, counter, code);
        EXPECT_EQ(oathtoolHotp(a.secret, a.digits, counter), code) << counter;
      }
      continue;
    }
    EXPECT_FALSE(account.counterBased);
    if (type == "steam") {
      // The table says SHA1 for Steam, but the program keeps Steam as an algorithm of its own, so
      // the algo column is not compared.
      EXPECT_EQ(STEAM, account.algorithm);
      EXPECT_EQ(steamDigits, account.digits);
      EXPECT_EQ(steamInterval, account.interval);
      // In steps of 30 seconds these are 1, 37037036 and 66666666. The first two times are the
      // last second of their step, so rounding up instead of down would give another code.
      for (const long long at : {59LL, 1111111109LL, 2000000000LL}) {
        char code[codeTextSize];
        codeTextAt(STEAM, account.secret, size_t(account.secretLength), steamDigits,
                   uint64_t(at / 30), code);
        EXPECT_EQ(pythonSteamCode(a.secret, at), code) << at;
      }
      continue;
    }
    EXPECT_STREQ(a.algo, algorithmName(item.account.algorithm));
    EXPECT_EQ(a.digits, item.account.digits);
    EXPECT_EQ(a.period, item.account.interval);
    // Each row's own period sets the step: second 59 is step 3 at 15 seconds, 1 at 30 or 45, and 0
    // at 60. All three times fit the 32 bits totpAt is given.
    for (const long long at : {59LL, 1111111109LL, 2000000000LL}) {
      const TotpCode code = totpAt(item.account.algorithm, item.account.secret,
                                   size_t(item.account.secretLength), item.account.digits,
                                   uint32_t(item.account.interval), uint32_t(at));
      EXPECT_EQ(oathtoolCode(a.secret, a.algo, a.digits, a.period, at), code.text) << at;
    }
  }
}

// Includes the yandex row, so a vault with an account of unknown type must still read as ok, with
// that account alone refused.
const std::vector<Account> allAccounts(std::begin(accounts), std::end(accounts));

// Five vaults of the same accounts, plain and sealed. The password is passed for the plain ones
// too and must not hinder their reading.
TEST(AegisRead, PlainAndSealedVaultsOfEveryContentVersionGiveEveryAccount) {
  Scratch dir;
  const std::string sealedOptions = std::string("--password '") + password + "'";
  for (const std::string &options :
       std::vector<std::string>{"", "--content-version 1", "--content-version 2 --ascii",
                                sealedOptions, sealedOptions + " --content-version 2"}) {
    SCOPED_TRACE(options);
    const std::string vault = pythonVault(dir, allAccounts, options);
    const BackupKind kind =
        detectBackup(reinterpret_cast<const uint8_t *>(vault.data()), vault.size());
    EXPECT_EQ(BackupFormat::aegis, kind.format);
    // Whether a vault is sealed must show from its bytes alone, before a password is asked for.
    EXPECT_EQ(options.find("--password") != std::string::npos, kind.sealed);
    ASSERT_EQ(BackupResult::ok, readVault(vault));
    expectAccounts(allAccounts);
  }
}

TEST(AegisRead, BrokenVaultsAreRefusedForTheirReason) {
  Scratch dir;
  const std::string sealed = std::string("--password '") + password + "'";
  // Each row names the fixture's options, the password tried and the one result expected. A
  // changed slot must look like a wrong password, while a change in the db or the tag, with the
  // slot intact, must be told apart as damage.
  struct Case {
    std::string options;
    const char *password;
    bool truncate;
    BackupResult result;
  } cases[] = {
      {sealed, "wrong", false, BackupResult::wrongPassword},
      {sealed, "", false, BackupResult::wrongPassword},
      {sealed + " --flip slot", password, false, BackupResult::wrongPassword},
      {sealed + " --flip db", password, false, BackupResult::damaged},
      {sealed + " --flip tag", password, false, BackupResult::damaged},
      {"", password, true, BackupResult::notABackup},
      {sealed, password, true, BackupResult::notABackup},
      {"--digits-as-text", password, false, BackupResult::damaged},
      {sealed + " --digits-as-text", password, false, BackupResult::damaged},
      // 2^21 would need 2 GiB: refused before any work.
      {sealed + " --declared-n 2097152", password, false, BackupResult::tooCostly},
      {"--vault-version 2", password, false, BackupResult::unsupportedVersion},
      {sealed + " --content-version 4", password, false, BackupResult::unsupportedVersion},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options + (c.truncate ? " truncated" : "") + " password " + c.password);
    std::string vault = pythonVault(dir, allAccounts, c.options);
    // Half the text leaves the JSON unclosed, so plain and sealed vaults alike must be refused as
    // no backup at all.
    if (c.truncate) vault.resize(vault.size() / 2);
    EXPECT_EQ(c.result, readVault(vault, c.password));
    // list outlives each read, so a refusal must also clear what an earlier read left in it.
    EXPECT_EQ(0, list.count);
    EXPECT_STRNE("", backupResultText(c.result));
  }
}

// The table's taken accounts as the entry table holds them, with their whole names apart.
struct Table {
  EntryTable entries{};
  std::vector<std::string> names;
  // These point into the strings of names. Moving a Table keeps them valid, since the vector hands
  // over its storage; a copy's pointers would still lead to the original's strings.
  std::vector<const char *> pointers;
};

// Stands in for a user's entries. The count is not checked against the table's size, so the list
// must fit, and refused rows don't belong in it.
Table tableOf(const std::vector<Account> &list) {
  Table t;
  for (const Account &a : list) {
    Entry &e = t.entries.entries[t.entries.count++];
    // snprintf cuts a name that is too long for the entry; the whole one is kept in names.
    snprintf(e.name, sizeof e.name, "%s", a.kavrinName);
    e.secretLength = base32Decode(a.secret, e.secret, maxSecretLength);
    e.algorithm = std::string(a.algo) == "SHA1" ? SHA1 : std::string(a.algo) == "SHA256" ? SHA256
                                                                                       : SHA512;
    e.digits = a.digits;
    e.interval = a.period;
    if (std::string(a.type) == "hotp") {
      // Undoes the interval set above: for a row with period 17, counter becomes 17 and interval
      // 30.
      e.counterBased = true;
      e.counter = uint64_t(a.period);
      e.interval = 30;
    }
    // Must come after the choice by algo, which has set SHA1 for these rows.
    if (std::string(a.type) == "steam") e.algorithm = STEAM;
    t.names.push_back(a.kavrinName);
  }
  // Taken once names is complete: a push_back that grows the vector moves the strings, and short
  // ones hold their characters inside the object, so earlier pointers would dangle.
  for (const std::string &name : t.names) t.pointers.push_back(name.c_str());
  return t;
}

// What the program writes: issuer and name split as its links split them, a name longer than
// the table keeps written whole, a name whose ":" has a blank beside it kept whole.
// A name alone (once an issuer alone) is the vault's name, with an empty issuer.
const std::vector<Account> written = {
    accounts[0], accounts[1],
    {"totp", "", "Example", accounts[2].secret, "SHA512", 8, 60, "Example", none}, accounts[3],
    {"totp", "", "a : b", "JBSWY3DPEHPK3PXP", "SHA256", 8, 86400, "a : b", none},
    // Each kind under its type: HOTP with its counter, Steam with its fixed values.
    {"hotp", "Bank", "ann", "JBSWY3DPEHPK3PXP", "SHA1", 6, 17, "Bank:ann", none},
    {"hotp", "", "max", "GEZDGNBVGY3TQOJQ", "SHA1", 8, 2147483647, "max", none},
    {"steam", "Steam", "gamer", "ONSWG4TFOQYTEMZU", "SHA1", 5, 30, "Steam:gamer", none},
    {"totp", "Steam", "old", "ONSWG4TFOQYTEMZU", "SHA1", 6, 30, "Steam:old", none},
    {"totp", "Some Very Long Issuer Name Indeed", "someone.with.a.long.address@example.org",
     "JBSWY3DPEHPK3PXP", "SHA1", 6, 1,
     "Some Very Long Issuer Name Indeed:someone.with.a.long.address@example.org", none},
};

std::string accountLines(const std::vector<Account> &list) {
  std::string lines;
  for (const Account &a : list) lines += accountLine(a);
  return lines;
}

// An empty password asks for a plain vault, the other for a sealed one. Python's lines must equal
// the table's text byte for byte, order included, and then the program reads its own vault.
TEST(AegisWrite, PythonAndTheProgramReadBackEveryAccount) {
  Scratch dir;
  const Table table = tableOf(written);
  for (const char *pass : {"", password}) {
    SCOPED_TRACE(pass);
    char *text = nullptr;
    size_t length = 0;
    ASSERT_TRUE(writeAegisVault(table.entries, table.pointers.data(), pass, strlen(pass), &text,
                                &length));
    const std::string vault(text, length);
    freeVaultText(text, length);
    FILE *f = fopen((dir / "out.json").c_str(), "w");
    fwrite(vault.data(), 1, vault.size(), f);
    fclose(f);
    int status = -1;
    const std::string read = run("python3 " + fixture + " read " + (dir / "out.json") +
                                     " --password '" + pass + "'",
                                 &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(accountLines(written), read);
    ASSERT_EQ(BackupResult::ok, readVault(vault, pass));
    expectAccounts(written);
    // Fresh keys, salt, nonces and identifiers each time.
    char *again = nullptr;
    // length is overwritten by this call, so the first text has to be copied and freed with its
    // own length before.
    ASSERT_TRUE(writeAegisVault(table.entries, table.pointers.data(), pass, strlen(pass), &again,
                                &length));
    EXPECT_NE(vault, std::string(again, length));
    freeVaultText(again, length);
  }
}

// Has the signature of randomSource and fails without touching the buffer.
bool noRandom(uint8_t *, size_t) { return false; }

TEST(AegisWrite, NoRandomnessWritesNothing) {
  const Table table = tableOf(written);
  // randomSource is global and the tests after this one need the real one. The checks in between
  // are EXPECTs, so a failure still reaches the line that puts it back.
  const auto kept = randomSource;
  randomSource = noRandom;
  for (const char *pass : {"", password}) {
    // Both outputs start with values that are neither null nor 0, so the checks show that the
    // failing call resets them. The pointer is a mere marker and is not read through.
    char *text = reinterpret_cast<char *>(&randomSource);
    size_t length = 1;
    EXPECT_FALSE(writeAegisVault(table.entries, nullptr, pass, strlen(pass), &text, &length));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0u, length);
  }
  randomSource = kept;
}

TEST(AegisWrite, ExportMakesAPrivateFileAndRefusesTheEntryFile) {
  Scratch dir;
  const Table table = tableOf(written);
  // exportAegisVault takes no table: it works on the global entryTable and compares the target
  // with dataFilePath, so both are set first.
  entryTable = table.entries;
  snprintf(dataFilePath, sizeof dataFilePath, "%s", (dir / "totp.txt").c_str());
  FILE *f = fopen(dataFilePath, "w");
  fputs("kept:JBSWY3DPEHPK3PXP\n", f);
  fclose(f);
  EXPECT_EQ(ExportResult::isEntryFile, exportAegisVault(dataFilePath, nullptr, "", 0));
  EXPECT_EQ("kept:JBSWY3DPEHPK3PXP\n", run("cat " + std::string(dataFilePath)));

  const std::string out = dir / "vault.json";
  EXPECT_EQ(ExportResult::ok, exportAegisVault(out.c_str(), nullptr, password, strlen(password)));
  struct stat status {};
  // ASSERT, because after a failed stat the mode would say nothing. The mask below drops the file
  // type: 0100600 becomes 0600.
  ASSERT_EQ(0, stat(out.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777u);
  // Without names the table's own (47 characters at most) are written.
  std::vector<Account> cut = written;
  // Of 47 characters the issuer takes 33 and the colon 1, which leaves 13 for the name:
  // "someone.with.". The long account must stay last in written, as back() picks it.
  cut.back().kavrinName = "Some Very Long Issuer Name Indeed:someone.with.";
  cut.back().name = "someone.with.";
  EXPECT_EQ(accountLines(cut),
            run("python3 " + fixture + " read " + out + " --password '" + password + "'"));
}
}  // namespace
