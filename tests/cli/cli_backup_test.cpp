// kavrin-cli's import of backup files and its export formats, as processes: the rows on
// standard output, the exit status, and the entry file's bytes before and after.
#include <sys/stat.h>

#include <cstdlib>

#include "cli/cli_support.h"

using namespace clitest;

namespace {
class CliBackupTest : public CliTest {};

const std::string entryFile = "# mine\r\nalpha:JBSWY3DPEHPK3PXP\r\n";

// Links as a phone app's plain export lists them: one new account with ":" and a non-ASCII
// letter in its name, one the file holds already, one without a name.
const std::string cleanLinks =
    "otpauth://totp/Caf%C3%A9:bob%3Ajr?secret=GEZDGNBVGY3TQOJQ&issuer=Caf%C3%A9&algorithm=SHA256"
    "&digits=8&period=60\n"
    "otpauth://totp/alpha?secret=JBSWY3DPEHPK3PXP\r\n"
    "otpauth://totp/?secret=MFRGGZDFMZTWQ2LK\n";
const std::string cleanRows =
    "Café:bob:jr: add\n"
    "alpha: already present: same secret\n"
    "Account 3: add\n";
const std::string cleanAdded = entryFile + "Café:bob:jr:GEZDGNBVGY3TQOJQ;SHA256,8,60\r\n" +
                               ":MFRGGZDFMZTWQ2LK\r\n";
// The same with accounts that are refused: an HOTP one without its counter and a Steam one
// that asks for six digits.
const std::string mixedLinks = cleanLinks +
                               "otpauth://hotp/counter?secret=MFRGGZDFMZTWQ2LL\n"
                               "otpauth://totp/Steam:me?secret=GEZDGNBVGY3TQOJR&issuer=Steam&"
                               "digits=6\n";
const std::string noCounterRow =
    "counter: refused: the HOTP account comes without its counter: which code is next is "
    "unknown\n";
const std::string steamRow =
    "Steam:me: refused: a Steam account makes 5 characters from SHA1 every 30 seconds, and the "
    "link asks for other codes\n";
const std::string mixedRows = cleanRows + noCounterRow + steamRow;

// --dry-run prints what the import would do and writes nothing; the import itself prints the
// same rows and appends every "add" row in one rewrite, refused accounts or not, as the window
// does; again, every account is present. Any refusal makes the status 1.
TEST_F(CliBackupTest, ImportALinkList) {
  const struct {
    std::string links;
    std::string rows;
    int status;
    std::string added;
    std::string rowsAgain;
  } cases[] = {
      {cleanLinks, cleanRows, 0, cleanAdded,
       "Café:bob:jr: already present: same secret\nalpha: already present: same secret\n"
       "Account 3: already present: same secret\n"},
      {mixedLinks, mixedRows, 1, cleanAdded,
       "Café:bob:jr: already present: same secret\nalpha: already present: same secret\n"
       "Account 3: already present: same secret\n" +
           noCounterRow + steamRow},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows);
    write(entryFile);
    write(c.links, "backup.txt");
    Outcome r = run({"import", "--dry-run", "backup.txt"});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.rows, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(entryFile, read());

    r = run({"import", "backup.txt"});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.rows, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(c.added, read());

    r = run({"import", "backup.txt"});
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.rowsAgain, r.out);
    EXPECT_EQ(c.added, read());
  }
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA256", 8, 60, 1234567),
            run({"code", "--at", "1234567", "Café"}).out);
}

// A sealed Aegis vault written by an independent writer (Python's cryptography) comes in
// with its password on standard input, and its codes are oathtool's; a wrong password is told
// as one and writes nothing. The vault kavrin-cli writes back, sealed under a new password,
// opens in that independent reader with every account as the file has it.
TEST_F(CliBackupTest, AnAegisVaultInAndOut) {
  const std::string script = std::string(KAVRIN_BACKUP_SCRIPTS) + "/aegis_fixture.py";
  write(entryFile);
  write("totp\tCafé\tbob:jr\tGEZDGNBVGY3TQOJQ\tSHA256\t8\t60\n"
        "hotp\tBank\tme\tMFRGGZDFMZTWQ2LL\tSHA1\t6\t30\n",
        "accounts.tsv");
  ASSERT_EQ(0, std::system(("python3 '" + script + "' write '" + path("accounts.tsv") + "' '" +
                            path("vault.json") + "' --password 'phone pw'")
                               .c_str()));

  Outcome r = run({"--password-stdin", "import", "vault.json"}, "wrong\n");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("The password of the backup is wrong.")) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ(entryFile, read());

  r = run({"--password-stdin", "import", "vault.json"}, "phone pw\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Café:bob:jr: add\nBank:me: add\n", r.out);
  EXPECT_EQ(oathtoolCode("GEZDGNBVGY3TQOJQ", "SHA256", 8, 60, 1234567),
            run({"code", "--at", "1234567", "Café"}).out);

  outputFile = "out.json";
  r = run({"--password-stdin", "export", "--format", "aegis", "--encrypt"}, "desk pw\n");
  outputFile.clear();
  ASSERT_EQ(0, r.status) << r.err;
  const std::string readBack = path("read.tsv");
  ASSERT_EQ(0, std::system(("python3 '" + script + "' read '" + path("out.json") +
                            "' --password 'desk pw' > '" + readBack + "'")
                               .c_str()));
  // The HOTP account (its counter 30 in the last column) goes back as one.
  EXPECT_EQ("totp\t\talpha\tJBSWY3DPEHPK3PXP\tSHA1\t6\t30\n"
            "totp\tCafé\tbob:jr\tGEZDGNBVGY3TQOJQ\tSHA256\t8\t60\n"
            "hotp\tBank\tme\tMFRGGZDFMZTWQ2LL\tSHA1\t6\t30\n",
            read("read.tsv"));
}

// A sealed entry file: the master password is the first line of standard input, and the new
// accounts are sealed under it; a sealed backup's password would be the second line.
TEST_F(CliBackupTest, ImportIntoASealedFile) {
  write(testHeader);
  write(cleanLinks, "backup.txt");
  Outcome r = run({"--password-stdin", "import", "backup.txt"}, testPassword + "\n");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("Café:bob:jr: add\nalpha: add\nAccount 3: add\n", r.out);
  const std::string file = read();
  EXPECT_EQ(std::string::npos, file.find("GEZDGNBVGY3TQOJQ"));
  EXPECT_EQ(0u, file.find(testHeader + "Café:bob:jr:$"));
  r = run({"--password-stdin", "code", "--at", "99", "alpha"}, testPassword + "\n");
  EXPECT_EQ(oathtoolCode("JBSWY3DPEHPK3PXP", "SHA1", 6, 30, 99), r.out);
}

// A backup that cannot be read or opened: status 1, its message, no row and the entry file
// unchanged, and no password asked. A file over 16 MiB is refused by its size, before a byte of
// it is read (a sparse file here).
TEST_F(CliBackupTest, ImportRefusesWhatItCannotRead) {
  write(testHeader + "alpha:$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n");
  const std::string sealedEntries = read();
  write("", "huge.json");
  ASSERT_EQ(0, truncate(path("huge.json").c_str(), (16 << 20) + 1));
  write("", "empty.txt");
  write("just some words\n", "words.txt");
  write("{\"neither\": \"format\"}", "other.json");
  std::filesystem::create_directory(path("folder"));
  const std::string notABackup =
      ": The file is not a backup this program opens. It reads Aegis, 2FAS, andOTP and "
      "Bitwarden backups and lists of otpauth links.\n";
  const struct {
    std::string file;
    std::string err;
  } cases[] = {
      {"missing.txt", "kavrin-cli: missing.txt: The file could not be read.\n"},
      {"folder", "kavrin-cli: folder: The file could not be read.\n"},
      {"huge.json",
       "kavrin-cli: huge.json: The file is larger than 16 MiB: it is not a backup this program "
       "opens.\n"},
      {"empty.txt", "kavrin-cli: empty.txt" + notABackup},
      {"words.txt", "kavrin-cli: words.txt" + notABackup},
      {"other.json", "kavrin-cli: other.json" + notABackup},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // No password on standard input: none is asked for what is no backup.
    Outcome r = run({"--password-stdin", "import", c.file});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(sealedEntries, this->read());
  }
}

// A file that is neither links nor JSON is taken for andOTP's sealed backup: its password is
// asked after the master password, never in its place, and without a terminal the program
// stops instead of waiting.
TEST_F(CliBackupTest, ImportAsksTheBackupsPasswordAfterTheMasterPassword) {
  write(testHeader);
  const std::string sealedEntries = read();
  write(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12) +
            std::string(40, '\xa5'),
        "backup.json.aes");
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {{"--password-stdin", "import", "backup.json.aes"}, testPassword + "\n",
       "kavrin-cli: no password was given\n"},
      {{"--password-stdin", "import", "backup.json.aes"}, "", "kavrin-cli: no password was given\n"},
      {{"--password-stdin", "import", "backup.json.aes"},
       testPassword + "\n" + std::string(256, 'p') + "\n",
       "kavrin-cli: the password is longer than 255 characters\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input.size());
    Outcome r = run(c.args, c.input);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(sealedEntries, read());
  }
  write("");
  Outcome r = run({"import", "backup.json.aes"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("kavrin-cli: the password of the backup is needed and there is no terminal to ask it "
            "on; give it on standard input with --password-stdin, after the master password when "
            "the file has one\n",
            r.err);
}

// Bad usage: status 2, the usage or the reason on standard error, nothing printed or written.
TEST_F(CliBackupTest, ImportAndExportUsageErrors) {
  write(entryFile);
  write(cleanLinks, "backup.txt");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"import"}, "kavrin-cli: usage: kavrin-cli [-f FILE] import [--dry-run] FILE\n"},
      {{"import", "backup.txt", "backup.txt"},
       "kavrin-cli: usage: kavrin-cli [-f FILE] import [--dry-run] FILE\n"},
      {{"import", ""}, "kavrin-cli: import needs the name of a backup file, not an empty one\n"},
      {{"import", "--format", "aegis", "backup.txt"}, "kavrin-cli: import does not take --format\n"},
      {{"import", "-o", "x", "backup.txt"}, "kavrin-cli: import does not take -o\n"},
      {{"export", "--dry-run"}, "kavrin-cli: export does not take --dry-run\n"},
      {{"export", "--format", "json"}, "kavrin-cli: --format takes links or aegis\n"},
      {{"export", "--format="}, "kavrin-cli: --format takes links or aegis\n"},
      {{"export", "--format"}, "kavrin-cli: --format needs a value\n"},
      {{"export", "--encrypt"}, "kavrin-cli: --encrypt needs --format aegis\n"},
      {{"export", "--format", "links", "--encrypt"}, "kavrin-cli: --encrypt needs --format aegis\n"},
      {{"list", "--encrypt"}, "kavrin-cli: list does not take --encrypt\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.back());
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
  EXPECT_EQ(entryFile, read());
}

// --format links is today's export, to standard output and to a file, with today's refusal of
// a file that others can read.
TEST_F(CliBackupTest, ExportFormatLinksIsThePlainExport) {
  write(entryFile + "  beta  :mfrg gzdf-mztw q2lk ;sha256, 8 ,60\r\n");
  const Outcome plain = run({"export"});
  ASSERT_EQ(0, plain.status);
  ASSERT_NE(std::string::npos, plain.out.find("otpauth://totp/alpha?secret=JBSWY3DPEHPK3PXP"));
  const Outcome links = run({"export", "--format", "links"});
  EXPECT_EQ(0, links.status);
  EXPECT_EQ(plain.out, links.out);
  EXPECT_EQ("", links.err);
  EXPECT_EQ(0, run({"export", "--format=links", "-o", "links.txt"}).status);
  EXPECT_EQ(plain.out, read("links.txt"));

  write("", "shared.txt");
  ASSERT_EQ(0, chmod(path("shared.txt").c_str(), 0644));
  outputFile = "shared.txt";
  EXPECT_EQ(1, run({"export", "--format", "links"}).status);
  EXPECT_EQ("", read("shared.txt"));
}

}  // namespace

// import and export are run by kavrin-cli-formats, found from kavrin-cli's own place (not from
// argv[0] or PATH): the program copied elsewhere alone says which file it missed, writes
// nothing and reads no password; the commands that need no formats still work there.
TEST_F(CliBackupTest, ImportAndExportNeedTheFormatsProgramBesideKavrinCli) {
  write(entryFile);
  write(cleanLinks, "backup.txt");
  std::filesystem::create_directory(path("bin"));
  std::filesystem::copy_file(KAVRIN_CLI, path("bin/kavrin-cli"));
  program = path("bin/kavrin-cli");
  const std::string missing = dir + "/bin/../libexec/kavrin/kavrin-cli-formats";
  for (const auto &args : {std::vector<std::string>{"import", "backup.txt"},
                           std::vector<std::string>{"export", "-o", "links.txt"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome r = run(args, "typed on standard input\n");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("kavrin-cli: import and export are done by " + missing +
                  ", which cannot be started: No such file or directory (it is looked for "
                  "where the build and the package put it, from kavrin-cli's own place)\n",
              r.err);
  }
  EXPECT_EQ(entryFile, read());
  EXPECT_FALSE(exists("links.txt"));
  const Outcome list = run({"list"});
  EXPECT_EQ(0, list.status);
  EXPECT_EQ("alpha\n", list.out);
}
