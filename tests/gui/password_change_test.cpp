// Setting and changing the master password through File > Password, checked on the bytes of
// the entry file and opened again with an independent PBKDF2 and ChaCha20.
#include <fcntl.h>
#include <sys/file.h>

#include <set>

#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"
#include "store/text_line.h"
#include "commands/unlock.h"

using namespace gui;

namespace {

constexpr char oldPassword[] = "old password";
constexpr char newPassword[] = "new password";
constexpr char differsMessage[] =
    "This password differs from the one given at start-up. Nothing was changed. If this is the "
    "password you meant, the one typed at start-up was wrong: quit KAVRIN and start it again.";
constexpr uint32_t oldIterations = 1000;
const uint8_t oldSalt[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                             0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

const Bytes hello = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};  // JBSWY3DPEHPK3PXP
const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};     // GEZDGNBVGY3TQOJQ
const Bytes abc = {'a', 'b', 'c'};                                           // MFRGG

std::string oldHeader() {
  return "#KDF " + std::to_string(oldIterations) + " " + base32(Bytes(oldSalt, oldSalt + 16)) +
         "\r\n";
}
Key oldKey() { return referenceKey(oldPassword, oldSalt, oldIterations); }

// What a line of the rewritten file must be: the same bytes, or an entry's name part and
// options part around a secret sealed anew.
struct Line {
  std::string text;     // the whole line; for an entry, the part before the secret
  const Bytes *secret;  // nullptr: a line carried over
  std::string options;  // for an entry: the part after the secret
};
Line same(const std::string &text) { return {text, nullptr, ""}; }
Line entry(const std::string &name, const Bytes &secret, const std::string &options) {
  return {name, &secret, options};
}

// Checks the rewritten file line by line: "#KDF 100000 " and the 26-character salt first, then
// the lines expected; each sealed field must open under the new password's key. The salt.
Bytes expectRewritten(const std::string &file, const std::vector<Line> &expected,
                      const char *password, std::vector<std::string> *fields = nullptr) {
  const std::vector<std::string> lines = crlfLines(file);
  EXPECT_EQ(expected.size() + 1, lines.size()) << file;
  if (lines.size() != expected.size() + 1) return {};
  const std::string &header = lines[0];
  EXPECT_EQ(12u + 26u, header.size()) << header;
  EXPECT_EQ("#KDF 100000 ", header.substr(0, 12));
  const std::string saltText = header.substr(12);
  EXPECT_EQ(std::string::npos, saltText.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"))
      << header;
  const Bytes salt = unbase32(saltText);
  EXPECT_EQ(16u, salt.size());
  if (salt.size() != 16) return {};
  const Key key = referenceKey(password, salt.data(), 100000);
  for (size_t i = 0; i < expected.size(); i++) {
    const Line &want = expected[i];
    const std::string &line = lines[i + 1];
    SCOPED_TRACE("line " + std::to_string(i + 2) + ": " + line);
    if (want.secret == nullptr) {
      EXPECT_EQ(want.text, line);
      continue;
    }
    if (line.size() < want.text.size() + want.options.size()) {
      ADD_FAILURE() << "too short for an entry";
      continue;
    }
    EXPECT_EQ(want.text, line.substr(0, want.text.size())) << "the name part, byte for byte";
    EXPECT_EQ(want.options, line.substr(line.size() - want.options.size()))
        << "the options part, byte for byte";
    const std::string field =
        line.substr(want.text.size(), line.size() - want.text.size() - want.options.size());
    EXPECT_EQ(1 + (8 * (12 + want.secret->size()) + 4) / 5, field.size()) << field;
    EXPECT_EQ(*want.secret, referenceOpen(key, field)) << "sealed under the new password";
    if (fields != nullptr) fields->push_back(field);
  }
  EXPECT_EQ(0, memcmp(salt.data(), keyState.kdfSalt, 16)) << "the salt in force";
  EXPECT_EQ(key, currentKey()) << "the key in force";
  return salt;
}

class PasswordChangeTest : public MainWindowTest {
 protected:
  // The command with steps inside the loops it runs; returns once it has ended.
  void runCommand(std::vector<Step> steps) { runWhile(std::move(steps), pickPasswordCommand); }

  // With a password in force, the one given at start is asked for first; the change that
  // worked says where the file as it was is kept.
  void changeTo(const char *password, const char *current = nullptr, bool fileThere = true) {
    std::vector<Step> steps;
    if (current != nullptr)
      steps.push_back({whenUp(currentTitle), [current] { enterPassword(current); }});
    steps.push_back({whenUp(newTitle), [password] { enterPassword(password, password); }});
    if (fileThere)  // no file, no copy of it to tell of
      steps.push_back({[] { return openMessageBox() != nullptr; },
                       [] { openMessageBox()->button(QMessageBox::Ok)->click(); }});
    runCommand(std::move(steps));
  }
};

// ---- Setting and changing ------------------------------------------------------------------

// A first password: one new header on top, every other "#KDF " line gone, each entry's secret
// sealed with its name and options kept byte for byte, everything else as it was; the same
// codes, the same list and selection.
TEST_F(PasswordChangeTest, FirstPasswordSealsEverySecretAndKeepsEveryOtherByte) {
  load(
      "# accounts\r\n"
      "\r\n"
      "#KDF\r\n"
      "#KDF 0 AAAA\r\n"
      "#KDFnote 1000 x\r\n"
      "  spaced name :JBSWY3DPEHPK3PXP\r\n"
      "work:GEZD GNBV-GY3T QOJQ;sha256,8,60 \n"
      "a:b:c:MFRGG===;SHA1,,\r\n"
      "broken line without colon\r\n"
      "bad:JBSWY3DP;SHA3\r\n"
      "  #KDF 1 x\r\n"
      "last:JBSWY3DPEHPK3PXP;",
      2);
  const std::vector<std::string> items = listItems();
  const std::vector<uint32_t> codes = codesOfTable();
  const std::string status = statusText;
  ASSERT_EQ(4, entryTable.count);
  const int boxes = lastMessageBox().count;

  changeTo(newPassword);

  expectRewritten(read(),
                  {same("# accounts"), same(""), same("#KDF"), same("#KDFnote 1000 x"),
                   entry("  spaced name :", hello, ""), entry("work:", digits, ";sha256,8,60 "),
                   entry("a:b:c:", abc, ";SHA1,,"), same("broken line without colon"),
                   same("bad:JBSWY3DP;SHA3"), same("  #KDF 1 x"), entry("last:", hello, ";")},
                  newPassword);
  EXPECT_EQ(100000u, keyState.kdfIterations);
  EXPECT_EQ(1, keyState.encryptionEnabled);
  EXPECT_EQ(codes, codesOfTable());
  EXPECT_EQ(items, listItems());
  EXPECT_EQ(status, std::string(statusText));
  EXPECT_EQ(2, selectedIndex());
  EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
  EXPECT_TRUE(allZero(repeatText, sizeof repeatText));
  EXPECT_EQ(boxes + 1, lastMessageBox().count) << "one message: where the old file is kept";
  EXPECT_EQ(MB_INFORMATION, lastMessageBox().style & 0x00F0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/totp.$$$"));
  // Loaded again: the table knows the lines as they now are.
  const std::vector<std::string> lines = crlfLines(read());
  for (int i = 0; i < entryTable.count; i++) {
    const Entry &e = entryTable.entries[i];
    ASSERT_LE(size_t(e.lineNumber), lines.size());
    EXPECT_EQ(lineHashOf(lines[size_t(e.lineNumber) - 1].c_str()), e.lineHash) << e.name;
  }
}

// Each change makes a new salt and new nonces, even for the same password; the codes stay.
TEST_F(PasswordChangeTest, EachChangeWritesANewSaltAndNewNonces) {
  load("x:JBSWY3DPEHPK3PXP\r\n# note\r\ny:GEZDGNBVGY3TQOJQ;SHA512\r\n", 0);
  const std::vector<uint32_t> codes = codesOfTable();
  const std::vector<Line> lines = {entry("x:", hello, ""), same("# note"),
                                   entry("y:", digits, ";SHA512")};
  std::vector<Bytes> salts;
  std::vector<std::vector<std::string>> fields(3);
  for (int change = 0; change < 3; change++) {
    SCOPED_TRACE(change);
    changeTo(newPassword, change == 0 ? nullptr : newPassword);
    salts.push_back(expectRewritten(read(), lines, newPassword, &fields[size_t(change)]));
    EXPECT_EQ(codes, codesOfTable());
  }
  EXPECT_NE(salts[0], salts[1]);
  EXPECT_NE(salts[1], salts[2]);
  EXPECT_NE(salts[0], salts[2]);
  for (size_t i = 0; i < 2; i++) {
    std::set<std::string> distinct = {fields[0][i], fields[1][i], fields[2][i]};
    EXPECT_EQ(3u, distinct.size()) << "a new nonce each time for entry " << i;
  }
}

// With a password in force, headers anywhere in the file, valid or not, give way to one on top.
// (Valid headers with different salts are refused instead: see the store's tests.)
TEST_F(PasswordChangeTest, HeadersAnywhereGiveWayToOneOnTop) {
  const Key key = oldKey();
  unlocked(
      "# top\r\n"
      "A:" +
          referenceSeal(key, hello) + "\r\n" + oldHeader() +
          "B:GEZDGNBVGY3TQOJQ;SHA256\r\n" + oldHeader() +
          "#KDF 2000 " + base32(Bytes(15, 7)) +
          "\r\n"
          "#KDF\r\n",
      oldPassword);
  ASSERT_EQ(2, entryTable.count);
  const std::vector<uint32_t> codes = codesOfTable();
  changeTo(newPassword, oldPassword);
  expectRewritten(
      read(), {same("# top"), entry("A:", hello, ""), entry("B:", digits, ";SHA256"), same("#KDF")},
      newPassword);
  EXPECT_EQ(codes, codesOfTable());
}

// An empty table: no file becomes a file of the header alone; comments get it on top.
TEST_F(PasswordChangeTest, WithoutEntriesTheFileGetsTheHeaderAlone) {
  const struct {
    const char *what;
    const char *file;  // nullptr: no file
    std::vector<Line> after;
  } cases[] = {
      {"no file", nullptr, {}},
      {"comments only", "# a\r\n\r\n# b", {same("# a"), same(""), same("# b")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    focusList();
    keyState = {};
    std::filesystem::remove(dir + "/totp.txt");
    if (c.file != nullptr) write(c.file);
    loadEntries();
    refillList(client, 0);
    const int boxes = lastMessageBox().count;
    changeTo(newPassword, nullptr, c.file != nullptr);
    EXPECT_EQ(boxes + (c.file != nullptr ? 1 : 0), lastMessageBox().count);
    EXPECT_EQ(c.file != nullptr,
              std::filesystem::exists(dir + "/totp.txt.before-password-change"));
    std::filesystem::remove(dir + "/totp.txt.before-password-change");
    expectRewritten(read(), c.after, newPassword);
    EXPECT_TRUE(listItems().empty());
    EXPECT_EQ(-1, selectedIndex());
  }
}

// No check value can tell a current password mistyped twice: the file as it was is kept beside
// it before the change writes, sealed under the old password, the user's alone, and the
// message says where.
TEST_F(PasswordChangeTest, AChangeKeepsTheFileAsItWasAndSaysWhere) {
  const Key key = oldKey();
  const std::string file = oldHeader() + "A:" + referenceSeal(key, hello) + "\r\n";
  unlocked(file, oldPassword);
  changeTo(newPassword, oldPassword);
  const std::string kept = dir + "/totp.txt.before-password-change";
  EXPECT_EQ(file, read("totp.txt.before-password-change"));
  struct stat status {};
  ASSERT_EQ(0, stat(kept.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 07777);
  const std::string text = lastMessageBox().text.toStdString();
  EXPECT_NE(std::string::npos, text.find(kept)) << text;
  EXPECT_NE(std::string::npos, text.find("old password")) << text;
  EXPECT_EQ("KAVRIN", lastMessageBox().title.toStdString());
  // The copy opens with the old password: started on it, that key finds the secret.
  EXPECT_EQ(hello, referenceOpen(key, crlfLines(read("totp.txt.before-password-change"))[1].substr(2)));
}

// ---- Failure and cancel ----------------------------------------------------------------------

// A failed rewrite: the key state in force before is back before the message shows, the file
// is as it was, and the list is loaded again with the old key, the selection clamped to it.
TEST_F(PasswordChangeTest, FailedRewriteRestoresTheOldKeyBeforeItsMessage) {
  constexpr char changedMessage[] =
      "The file was changed by another program. Press F5 to reload it, then try again.";
  const std::string tooLong = "#" + std::string(4095, 'x') + "\r\n";
  const struct {
    const char *what;
    std::function<void(const std::string &)> spoil;  // after loading
    const char *message;
    std::vector<std::string> names;  // listed after the reload
    int selection;                   // after the reload; the third entry was selected
  } cases[] = {
      {"an entry line edited by another program",
       [this](const std::string &file) {
         std::string edited = file;
         edited.replace(edited.find("second:"), 7, "Second:");
         write(edited);
       },
       changedMessage,
       {"first", "Second", "third"},
       2},
      {"the file cut short by another program",
       [this](const std::string &file) { write(file.substr(0, file.find("second:"))); },
       changedMessage,
       {"first"},
       0},
      {"a line too long",
       [this, tooLong](const std::string &file) { write(tooLong + file); },
       "The file contains a line that is too long to edit safely.",
       {"first", "second", "third"},
       2},
      {"another save of the file under way",
       [this](const std::string &) {
         // Its temporary file, locked until its rename (the descriptor stays open to the end).
         std::ofstream(dir + "/totp.$$$") << "the other save's copy";
         flock(open((dir + "/totp.$$$").c_str(), O_RDONLY | O_CLOEXEC), LOCK_EX);
       },
       "Could not write the file.",
       {"first", "second", "third"},
       2},
  };
  for (bool protectedBefore : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(protectedBefore ? "password in force, " : "no password, ") + c.what);
      focusList();
      keyState = {};
      std::filesystem::remove_all(dir + "/totp.$$$");
      std::string file;
      if (protectedBefore) {
        const Key key = oldKey();
        file = "# list\r\n" + oldHeader() + "first:" + referenceSeal(key, hello) +
               "\r\nsecond:" + referenceSeal(key, digits) +
               ";SHA256,8\r\nthird:" + referenceSeal(key, abc) + "\r\n";
        unlocked(file, oldPassword, 2);
      } else {
        file =
            "# "
            "list\r\nfirst:JBSWY3DPEHPK3PXP\r\nsecond:GEZDGNBVGY3TQOJQ;SHA256,8\r\nthird:MFRGG\r\n";
        load(file, 2);
      }
      ASSERT_EQ(3, entryTable.count);
      const KeySnapshot before = keySnapshot();
      c.spoil(file);
      const std::string spoilt = read();
      bool restoredFirst = false;
      runCommand({
          {[protectedBefore] { return !protectedBefore || windowUp(currentTitle); },
           [protectedBefore] {
             if (protectedBefore) enterPassword(oldPassword);
           }},
          {whenUp(newTitle), [] { enterPassword(newPassword, newPassword); }},
          {[] { return openMessageBox() != nullptr; },
           [&] {
             restoredFirst = keySnapshot() == before;
             openMessageBox()->button(QMessageBox::Ok)->click();
           }},
      });
      EXPECT_TRUE(restoredFirst) << "the old key state is back before the message";
      EXPECT_EQ(c.message, lastMessageBox().text.toStdString());
      EXPECT_EQ("KAVRIN", lastMessageBox().title.toStdString());
      EXPECT_TRUE(keySnapshot() == before);
      EXPECT_EQ(spoilt, read()) << "the file is unchanged";
      EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
      EXPECT_EQ(c.selection, selectedIndex());
      // Loaded again with the old key: what the file now holds, every secret opened.
      EXPECT_EQ(c.names, listItems());
      if (entryTable.count == 3) {
        EXPECT_EQ(abc, Bytes(entryTable.entries[2].secret, entryTable.entries[2].secret + 3));
      }
      std::filesystem::remove_all(dir + "/totp.$$$");
      EXPECT_EQ(std::vector<std::string>{"totp.txt"}, [this] {
        std::vector<std::string> files;
        for (const auto &f : std::filesystem::directory_iterator(dir))
          files.push_back(f.path().filename());
        return files;
      }()) << "no temporary file left";
    }
  }
}

// Cancelling in any way changes nothing and loads nothing: a line that another program added
// meanwhile does not show.
TEST_F(PasswordChangeTest, CancelChangesNothingAndDoesNotReload) {
  for (const CancelWay &w : cancelWays(newTitle)) {
    SCOPED_TRACE(w.way);
    focusList();
    keyState = {};
    const std::string file = "first:JBSWY3DPEHPK3PXP\r\nsecond:GEZDGNBVGY3TQOJQ\r\n";
    load(file, 1);
    write(file + "added:MFRGG\r\n");
    const KeySnapshot before = keySnapshot();
    runCommand({{whenUp(newTitle), [&w] {
                   type("typed");
                   press(Qt::Key_Tab);
                   type("typed");
                   w.cancel();
                 }}});
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), listItems());
    EXPECT_EQ(2, entryTable.count);
    EXPECT_EQ(1, selectedIndex());
    EXPECT_TRUE(keySnapshot() == before);
    EXPECT_EQ(file + "added:MFRGG\r\n", read());
    EXPECT_TRUE(allZero(repeatText, sizeof repeatText));
  }
}

// ---- The password given at start -------------------------------------------------------------

// With a password in force the command first asks for it in a window of one field, and derives
// its key with the salt and count in force: the right one goes on to the new password.
TEST_F(PasswordChangeTest, TheCurrentPasswordIsAskedFirstAndTheRightOneGoesOn) {
  const Key key = oldKey();
  unlocked(oldHeader() + "A:" + referenceSeal(key, hello) + "\r\nB:" + referenceSeal(key, digits) +
               ";SHA256\r\n",
           oldPassword, 1);
  const std::vector<uint32_t> codes = codesOfTable();
  bool asked = false;
  runCommand({{whenUp(currentTitle),
               [&asked] {
                 asked = true;
                 EXPECT_FALSE(askTwice);
                 EXPECT_EQ(NULLHANDLE, control(repeatFieldId));
                 EXPECT_EQ(QSize(360, 130), visibleWindow(currentTitle)->frameGeometry().size());
                 enterPassword(oldPassword);
               }},
              {whenUp(newTitle),
               [] {
                 EXPECT_TRUE(allZero(passwordText, sizeof passwordText))
                     << "the current password is wiped";
                 enterPassword(newPassword, newPassword);
               }},
              {[] { return openMessageBox() != nullptr; },
               [] { openMessageBox()->button(QMessageBox::Ok)->click(); }}});
  EXPECT_TRUE(asked);
  expectRewritten(read(), {entry("A:", hello, ""), entry("B:", digits, ";SHA256")}, newPassword);
  EXPECT_EQ(codes, codesOfTable());
  EXPECT_EQ(1, selectedIndex());
}

// A password other than the one given at start, either way round (the one at start may have
// been the mistyped one, whose key opened every secret to wrong bytes), stops the command
// before anything is written, and so does a cancel: the file keeps its bytes, the key state
// stays, nothing is reloaded, and only a different password gets a message.
TEST_F(PasswordChangeTest, ACurrentPasswordOtherThanTheOneAtStartChangesNothing) {
  constexpr char mistyped[] = "old passwort";
  const struct {
    const char *what;
    const char *atStart;
    const char *typed;  // nullptr: Esc
  } cases[] = {
      {"right at start, mistyped now", oldPassword, mistyped},
      {"mistyped at start, right now", mistyped, oldPassword},
      {"cancelled", oldPassword, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    focusList();
    keyState = {};
    const Key key = oldKey();
    const std::string file = "# list\r\n" + oldHeader() + "first:" + referenceSeal(key, hello) +
                             "\r\nsecond:" + referenceSeal(key, digits) + ";SHA256,8\r\n";
    unlocked(file, c.atStart, 1);
    write(file + "added:MFRGG\r\n");  // by another program: a reload would list it
    const KeySnapshot before = keySnapshot();
    const int boxes = lastMessageBox().count;
    bool newAsked = false;
    QObject watcher;
    when(&watcher, whenUp(newTitle), [&newAsked] {
      newAsked = true;
      press(Qt::Key_Escape);
    });
    std::vector<Step> steps = {{whenUp(currentTitle), [&c] {
                                  if (c.typed != nullptr)
                                    enterPassword(c.typed);
                                  else
                                    press(Qt::Key_Escape);
                                }}};
    if (c.typed != nullptr)
      steps.push_back({[] { return openMessageBox() != nullptr; },
                       [] { openMessageBox()->button(QMessageBox::Ok)->click(); }});
    runCommand(std::move(steps));
    if (c.typed != nullptr) {
      EXPECT_EQ(boxes + 1, lastMessageBox().count);
      EXPECT_EQ(differsMessage, lastMessageBox().text.toStdString());
      EXPECT_EQ("KAVRIN", lastMessageBox().title.toStdString());
    } else {
      EXPECT_EQ(boxes, lastMessageBox().count) << "no message";
    }
    EXPECT_FALSE(newAsked);
    EXPECT_EQ(file + "added:MFRGG\r\n", read()) << "the file keeps its bytes";
    EXPECT_FALSE(std::filesystem::exists(dir + "/totp.$$$"));
    EXPECT_TRUE(keySnapshot() == before);
    EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), listItems());
    EXPECT_EQ(1, selectedIndex());
  }
}

// ---- The program as the user runs it -------------------------------------------------------

// Started with the old password, changed to a new one: sealed secrets on lines outside the
// table (after the 100th entry, or with invalid options) are sealed anew too, so they open
// with the new password, and so is a plain secret after the full table; a malformed sealed
// field stays as it was. The key is zero when the program has ended.
TEST_F(EntryFileTest, SealedLinesOutsideTheTableStayReadableAfterAChange) {
  const Key key = oldKey();
  std::vector<Bytes> secrets;
  std::string file = oldHeader();
  std::vector<Line> after;
  const Bytes badSecret = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const Bytes lateSecret(64, 0x42);
  secrets.reserve(100);
  for (int i = 0; i < 100; i++) secrets.push_back(Bytes{uint8_t(i), uint8_t(i * 7), 0x55});
  for (int i = 0; i < 100; i++) {
    char name[8];
    snprintf(name, sizeof name, "e%03d:", i);
    file += name + referenceSeal(key, secrets[size_t(i)]) + "\r\n";
    after.push_back(entry(name, secrets[size_t(i)], ""));
    if (i == 1) {
      file += "bad:" + referenceSeal(key, badSecret) + ";SHA3\r\n";
      after.push_back(entry("bad:", badSecret, ";SHA3"));
    }
  }
  file += "late:" + referenceSeal(key, lateSecret) + ";SHA256\r\n";
  after.push_back(entry("late:", lateSecret, ";SHA256"));
  file += "junk:$AAAA\r\nplain late:JBSWY3DPEHPK3PXP\r\n";
  after.push_back(same("junk:$AAAA"));
  after.push_back(entry("plain late:", hello, ""));  // after a full table: sealed as well
  write(file);

  bool changed = false;
  Key keyAfterChange{};
  std::string name = "kavrin";
  std::string path = dataFilePath;
  char *argv[] = {name.data(), path.data(), nullptr};
  runWhile({{whenUp(askTitle), [] { enterPassword(oldPassword); }},
            {mainWindowReady,
             [] {
               EXPECT_EQ(100, entryTable.count);
               pickPasswordCommand();
             }},
            {whenUp(currentTitle), [] { enterPassword(oldPassword); }},
            {whenUp(newTitle), [] { enterPassword(newPassword, newPassword); }},
            {[] { return openMessageBox() != nullptr; },
             [] { openMessageBox()->button(QMessageBox::Ok)->click(); }},
            {[] { return mainWindowReady() && keyState.kdfIterations == 100000; },
             [&] {
               changed = true;
               keyAfterChange = currentKey();
               WinPostMsg(listWindow, WM_QUIT, MPVOID, MPVOID);
             }}},
           [&argv] { EXPECT_EQ(0, runProgram(2, argv)); });
  EXPECT_TRUE(changed);
  EXPECT_TRUE(allZero(keyState.masterKey, 32)) << "wiped at the end of the program";

  // Started again with the new password: the header gives the salt, and every entry opens.
  keyState = {};
  ASSERT_EQ(1, readKdfHeader());
  deriveMasterKey(newPassword);
  EXPECT_EQ(keyAfterChange, currentKey());
  expectRewritten(read(), after, newPassword);
  loadEntries();
  ASSERT_EQ(100, entryTable.count);
  for (int i = 0; i < 100; i++) {
    const Entry &e = entryTable.entries[i];
    EXPECT_EQ(secrets[size_t(i)], Bytes(e.secret, e.secret + e.secretLength)) << e.name;
  }
}

// The wait pointer shows while the new key is derived, and the arrow comes back.
TEST_F(PasswordChangeTest, WaitPointerShowsWhileTheNewKeyIsDerived) {
  load("x:JBSWY3DPEHPK3PXP\r\n");
  const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  ASSERT_EQ(arrow, WinQueryPointer(HWND_DESKTOP));
  PointerSampler sampler;
  changeTo(newPassword);
  EXPECT_TRUE(sampler.sawWaitPointer()) << sampler.sampleCount() << " samples";
  EXPECT_EQ(arrow, WinQueryPointer(HWND_DESKTOP));
  EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
  EXPECT_EQ(1, keyState.encryptionEnabled);
}

}  // namespace
