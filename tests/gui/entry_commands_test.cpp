// New, Modify and Delete from the main window's keys, checked on the entry file's bytes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstring>

#include "commands/entry_commands.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "otp/base32.h"
#include "store/rewrite.h"
#include "ui/entry_editor.h"

using enum RewriteResult;

using namespace gui;

namespace {
constexpr char newTitle[] = "New entry";
constexpr char editTitle[] = "Edit entry";
constexpr char fileChangedText[] =
    "The file was changed by another program. Press F5 to reload it, then try again.";

// Comments, a blank line, an invalid line, a header-like comment and a last line without its
// line end: everything a command does not touch must come back, with CR LF line ends.
const std::string handFile =
    "# my accounts\n"
    "\r\n"
    "alpha:JBSWY3DPEHPK3PXP\r\n"
    "this line has no colon\r\n"
    "  beta  :GEZDGNBVGY3TQOJQ\r\n"
    "#KDF 0 not a header\r\n"
    "gamma:mfrg gzdf-mztw q2lk;sha256,8,60";
const std::string alphaLine = "alpha:JBSWY3DPEHPK3PXP\r\n";
const std::string betaLine = "  beta  :GEZDGNBVGY3TQOJQ\r\n";
const std::string gammaLine = "gamma:mfrg gzdf-mztw q2lk;sha256,8,60\r\n";
const std::string head = "# my accounts\r\n\r\n";
const std::string invalidLine = "this line has no colon\r\n";
const std::string headerLine = "#KDF 0 not a header\r\n";
const std::string handFileRewritten =
    head + alphaLine + invalidLine + betaLine + headerLine + gammaLine;

class EntryCommandsTest : public MainWindowTest {
 public:
  // The file changed behind the program's back, after the last load.
  void append(const std::string &bytes) const {
    std::ofstream out(path("totp.txt"), std::ios::binary | std::ios::app);
    out << bytes;
  }

  // A key pressed in the main list, with steps run in the editor it opens.
  void edit(Qt::Key key, const char *title, std::function<void(HWND editor)> steps) {
    whileWindowOpen(title, steps, [key] { press(key); });
  }

  void select(int index) {
    WinSendMsg(listWindow, LM_SELECTITEM, MPFROMSHORT(USHORT(index)), MPFROMSHORT(TRUE));
    ASSERT_EQ(index, selectedIndex());
  }

  static std::string field(HWND editor, ULONG id) { return textOf(WinWindowFromID(editor, id)); }

  // A key in force, as derived under the header of keyHeader (a salt of zero bytes), which the
  // file must then hold: a key whose header the file lacks is dropped at the next command.
  void useKey() {
    for (size_t i = 0; i < sizeof keyState.masterKey; i++)
      keyState.masterKey[i] = uint8_t(7 * i + 1);
    memset(keyState.kdfSalt, 0, sizeof keyState.kdfSalt);
    keyState.kdfIterations = 1000;
    keyState.encryptionEnabled = 1;
  }
  static inline const std::string keyHeader = "#KDF 1000 AAAAAAAAAAAAAAAAAAAAAAAAAA\r\n";

  // The secret that a sealed field of the file opens to, in canonical base32.
  static std::string opened(const std::string &sealedField) {
    uint8_t secret[64];
    int n = openSealedSecret(sealedField.c_str(), secret);
    if (n < 1) return "(not a sealed secret)";
    char text[128];
    base32Encode(secret, n, text);
    return text;
  }
};

// ---- New -----------------------------------------------------------------------------

TEST_F(EntryCommandsTest, NewAppendsTheTypedEntryAndSelectsIt) {
  load(handFile);
  edit(Qt::Key_Insert, newTitle, [](HWND editor) {
    EXPECT_EQ("", field(editor, nameFieldId));
    EXPECT_EQ("", field(editor, secretFieldId));
    EXPECT_EQ("SHA1", field(editor, algorithmFieldId));
    EXPECT_EQ("6", field(editor, digitsFieldId));
    EXPECT_EQ("30", field(editor, intervalFieldId));
    type("delta");
    press(Qt::Key_Tab);
    type("mzxw 6ytb-oi");
    press(Qt::Key_Return);
  });
  EXPECT_EQ(handFileRewritten + "delta:MZXW6YTBOI\r\n", read());
  EXPECT_EQ((std::vector<std::string>{"alpha", "  beta  ", "gamma", "delta"}), listItems());
  EXPECT_EQ(3, selectedIndex());
  // Nothing of the secret stays behind in the form.
  EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
}

TEST_F(EntryCommandsTest, NewWritesOptionsOnlyWhenNotTheDefaults) {
  const struct {
    const char *digits;
    const char *algorithm;
    std::string line;
  } cases[] = {{"6", "sha1", "n:MZXW6YTB\r\n"},
               {"8", "SHA1", "n:MZXW6YTB;SHA1,8,30\r\n"},
               {"6", "sha512", "n:MZXW6YTB;SHA512,6,30\r\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    load("");
    edit(Qt::Key_Insert, newTitle, [&c](HWND) {
      type("n");
      press(Qt::Key_Tab);
      type("MZXW6YTB");
      press(Qt::Key_Tab);
      retype(c.algorithm);
      press(Qt::Key_Tab);
      retype(c.digits);
      press(Qt::Key_Return);
    });
    EXPECT_EQ(c.line, read());
  }
}

TEST_F(EntryCommandsTest, NewOnAMissingFileCreatesIt) {
  load("");
  std::filesystem::remove(path("totp.txt"));
  edit(Qt::Key_Insert, newTitle, [](HWND) {
    type("first");
    press(Qt::Key_Tab);
    type("JBSWY3DPEHPK3PXP");
    press(Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ("first:JBSWY3DPEHPK3PXP\r\n", read());
  EXPECT_EQ(std::vector<std::string>{"first"}, listItems());
  EXPECT_EQ(0, selectedIndex());
}

// The box says the limit, and sits over the middle of the main window like every other box.
TEST_F(EntryCommandsTest, NewOnAFullListSaysSoAndOpensNothing) {
  std::string file = "# a hundred\r\n";
  for (int i = 0; i < maxEntries; i++) file += "e" + std::to_string(i) + ":MZXW6YTB\r\n";
  load(file);
  ASSERT_EQ(maxEntries, entryTable.count);
  BoxSeen box;
  bool editorSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&editorSeen] {
    if (visibleWindow(newTitle) != nullptr) editorSeen = true;
  });
  watch.start(5);
  answerBoxes(QMessageBox::Ok, &box);
  press(Qt::Key_Insert);
  ASSERT_TRUE(waitFor([&box] { return box.count == 1; }));
  EXPECT_EQ("The list holds 100 accounts, the most it can hold.", box.text);
  EXPECT_EQ("KAVRIN", box.title);
  EXPECT_EQ(QMessageBox::Critical, box.icon);
  const QPoint middle = pmWidgetOf(frame)->frameGeometry().center();
  EXPECT_LE((box.geometry.center() - middle).manhattanLength(), 2)
      << "box at " << box.geometry.x() << "," << box.geometry.y() << " "
      << box.geometry.width() << "x" << box.geometry.height() << ", main window's middle "
      << middle.x() << "," << middle.y();
  EXPECT_FALSE(editorSeen);
  EXPECT_EQ(file, read());
}

// ---- Modify --------------------------------------------------------------------------

TEST_F(EntryCommandsTest, ModifyShowsTheEntryAndReplacesOnlyItsLine) {
  load(handFile, 2);
  edit(Qt::Key_F2, editTitle, [](HWND editor) {
    EXPECT_EQ("gamma", field(editor, nameFieldId));
    EXPECT_EQ("MFRGGZDFMZTWQ2LK", field(editor, secretFieldId));  // canonical, as saved
    EXPECT_EQ("SHA256", field(editor, algorithmFieldId));
    EXPECT_EQ("8", field(editor, digitsFieldId));
    EXPECT_EQ("60", field(editor, intervalFieldId));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    retype("7");
    press(Qt::Key_Return);
  });
  EXPECT_EQ(head + alphaLine + invalidLine + betaLine + headerLine +
                "gamma:MFRGGZDFMZTWQ2LK;SHA256,7,60\r\n",
            read());
  EXPECT_EQ(2, selectedIndex());
  EXPECT_EQ(7, entryTable.entries[2].digits);
  EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
}

// New makes a Steam account from the algorithm field and an HOTP account from the counter
// field, each line as the loader reads it back.
TEST_F(EntryCommandsTest, NewMakesSteamAndHotpAccounts) {
  const struct {
    const char *algorithm, *digits, *interval, *counter;
    std::string line;
  } cases[] = {{"steam", "5", "30", "", "n:MZXW6YTB;STEAM\r\n"},
               {"STEAM", "", "", "", "n:MZXW6YTB;STEAM\r\n"},
               {"SHA1", "6", "", "5", "n:MZXW6YTB;SHA1,6,,hotp=5\r\n"},
               {"sha512", "8", "", "0", "n:MZXW6YTB;SHA512,8,,hotp=0\r\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    load("");
    edit(Qt::Key_Insert, newTitle, [&c](HWND editor) {
      type("n");
      tabTo(secretFieldId, editor);
      type("MZXW6YTB");
      const struct {
        ULONG id;
        const char *text;
      } typed[] = {{algorithmFieldId, c.algorithm},
                   {digitsFieldId, c.digits},
                   {intervalFieldId, c.interval},
                   {counterFieldId, c.counter}};
      for (const auto &t : typed) {
        tabTo(t.id, editor);
        retype(t.text);
      }
      press(Qt::Key_Return);
    });
    EXPECT_EQ(c.line, read());
    ASSERT_EQ(1, entryTable.count);
    EXPECT_EQ(c.counter[0] != '\0', entryTable.entries[0].counterBased);
  }
}

// A Steam entry opens with its fixed 5 and 30, an HOTP entry with its counter and no interval;
// Modify writes the counter as typed, and an emptied counter makes a TOTP account again.
TEST_F(EntryCommandsTest, ModifyShowsAndChangesSteamAndHotpOptions) {
  const struct {
    std::string line;
    const char *algorithm, *digits, *interval, *counter;  // as the editor opens
    const char *typedInterval, *typedCounter;             // nullptr: left as shown
    std::string written;
  } cases[] = {
      {"s:MZXW6YTB;STEAM\r\n", "STEAM", "5", "30", "", nullptr, nullptr, "s:MZXW6YTB;STEAM\r\n"},
      {"h:MZXW6YTB;SHA256,8,,hotp=17\r\n", "SHA256", "8", "", "17", nullptr, nullptr,
       "h:MZXW6YTB;SHA256,8,,hotp=17\r\n"},
      {"h:MZXW6YTB;SHA1,6,,hotp=17\r\n", "SHA1", "6", "", "17", nullptr, "40",
       "h:MZXW6YTB;SHA1,6,,hotp=40\r\n"},
      {"h:MZXW6YTB;SHA1,6,,hotp=17\r\n", "SHA1", "6", "", "17", "30", "", "h:MZXW6YTB\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    load("# first\r\n" + c.line + "last:MZXW6YTB\r\n");
    edit(Qt::Key_F2, editTitle, [&c](HWND editor) {
      EXPECT_EQ(c.algorithm, field(editor, algorithmFieldId));
      EXPECT_EQ(c.digits, field(editor, digitsFieldId));
      EXPECT_EQ(c.interval, field(editor, intervalFieldId));
      EXPECT_EQ(c.counter, field(editor, counterFieldId));
      if (c.typedInterval != nullptr) {
        tabTo(intervalFieldId, editor);
        retype(c.typedInterval);
      }
      if (c.typedCounter != nullptr) {
        tabTo(counterFieldId, editor);
        retype(c.typedCounter);
      }
      press(Qt::Key_Return);
    });
    EXPECT_EQ("# first\r\n" + c.written + "last:MZXW6YTB\r\n", read());
    EXPECT_EQ(0, selectedIndex());
  }
}

// A name left alone is kept whatever it holds; a renamed entry keeps its place.
TEST_F(EntryCommandsTest, ModifyKeepsOrTrimsTheShownName) {
  const struct {
    std::string line;
    const char *typedName;  // nullptr: the name is left as shown
    std::string written;
  } cases[] = {
      {"my site:x:jbsw y3dp ehpk 3pxp\r\n", nullptr, "my site:x:JBSWY3DPEHPK3PXP\r\n"},
      {"  beta  :GEZDGNBVGY3TQOJQ\r\n", nullptr, "  beta  :GEZDGNBVGY3TQOJQ\r\n"},
      {"old:GEZDGNBVGY3TQOJQ;SHA1,6,30\r\n", "new.name", "new.name:GEZDGNBVGY3TQOJQ\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    load("# first\r\n" + c.line + "last:MZXW6YTB\r\n");
    edit(Qt::Key_F2, editTitle, [&c](HWND) {
      if (c.typedName != nullptr) retype(c.typedName);
      press(Qt::Key_Return);
    });
    EXPECT_EQ("# first\r\n" + c.written + "last:MZXW6YTB\r\n", read());
    EXPECT_EQ(0, selectedIndex());
  }
}

// The table and the editor hold 47 characters of a name; the file may hold more, and blanks
// or characters that cannot be typed. Only the digits changed: the line's name part stays byte
// for byte. Anything typed into the name field, even the shown text again, writes the field.
TEST_F(EntryCommandsTest, ANameLeftAloneKeepsTheLinesNamePartByteForByte) {
  const std::string sixty = "an account name of sixty characters: far more than the field";
  ASSERT_EQ(60u, sixty.size());
  const auto digitsTo8 = [](HWND) {
    for (int i = 0; i < 3; i++) press(Qt::Key_Tab);
    retype("8");
    press(Qt::Key_Return);
  };
  const struct {
    const char *what;
    std::string name;  // the line's name part
    std::function<void(HWND)> steps;
    std::string written;  // the name part written
  } cases[] = {
      {"sixty characters, digits changed", sixty, digitsTo8, sixty},
      {"sixty characters, F2 Enter", sixty, [](HWND) { press(Qt::Key_Return); }, sixty},
      {"blanks at both ends", " \tmy bank  ", digitsTo8, " \tmy bank  "},
      {"not UTF-8, blank at its end", "caf\xe9 ", digitsTo8, "caf\xe9 "},
      {"last character typed again", sixty,
       [digitsTo8](HWND) {
         press(Qt::Key_End);
         press(Qt::Key_Backspace);
         type("t");  // the 47th character, as it was
         digitsTo8(NULLHANDLE);
       },
       sixty},
      {"renamed", sixty,
       [digitsTo8](HWND) {
         retype("short.name");
         digitsTo8(NULLHANDLE);
       },
       "short.name"},
      {"blanks typed away", " \tmy.bank  ",
       [digitsTo8](HWND) {
         retype("my.bank");
         digitsTo8(NULLHANDLE);
       },
       "my.bank"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load("# k\r\n" + c.name + ":GEZDGNBVGY3TQOJQ\r\nafter:MZXW6YTB\r\n");
    ASSERT_EQ(2, entryTable.count);
    edit(Qt::Key_F2, editTitle, c.steps);
    EXPECT_EQ(nullptr, openMessageBox());
    const bool eight = c.what != std::string("sixty characters, F2 Enter");
    EXPECT_EQ("# k\r\n" + c.written + ":GEZDGNBVGY3TQOJQ" + (eight ? ";SHA1,8,30" : "") +
                  "\r\nafter:MZXW6YTB\r\n",
              read());
  }
}

// With a master password in force both parts are kept: the name and the sealed field.
TEST_F(EntryCommandsTest, ALongNameAndASealedSecretLeftAloneAreBothKept) {
  useKey();
  const uint8_t secret[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  char sealedText[sealedTextSize];
  sealSecret(secret, sizeof secret, "x", sealedText);
  const std::string name = "  a name that the list shows cut, as it holds only forty-seven ";
  load(keyHeader + name + ":" + sealedText + "\r\n");
  edit(Qt::Key_F2, editTitle, [](HWND) {
    for (int i = 0; i < 4; i++) press(Qt::Key_Tab);
    retype("60");
    press(Qt::Key_Return);
  });
  EXPECT_EQ(keyHeader + name + ":" + sealedText + ";SHA1,6,60\r\n", read());
}

// ---- Delete --------------------------------------------------------------------------

TEST_F(EntryCommandsTest, DeleteAsksThenRemovesOnlyTheLine) {
  load(handFile, 1);
  BoxSeen box;
  answerBoxes(QMessageBox::Yes, &box);
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor([this] { return listItems().size() == 2; }));
  EXPECT_EQ(1, box.count);
  EXPECT_EQ("Delete the entry \"  beta  \"?", box.text);
  EXPECT_EQ("KAVRIN", box.title);
  EXPECT_EQ(QMessageBox::Question, box.icon);
  EXPECT_EQ(QMessageBox::Yes | QMessageBox::No, box.buttons);
  EXPECT_EQ(QMessageBox::Yes, box.defaultButton);
  EXPECT_EQ(head + alphaLine + invalidLine + headerLine + gammaLine, read());
  EXPECT_EQ((std::vector<std::string>{"alpha", "gamma"}), listItems());
  EXPECT_EQ(1, selectedIndex());  // the entry that took the deleted one's place
}

TEST_F(EntryCommandsTest, DeletingTheLastAndTheOnlyEntry) {
  load("# c\r\nalpha:MZXW6YTB\r\nomega:MZXW6YTB\r\n", 1);
  BoxSeen box;
  answerBoxes(QMessageBox::Yes, &box);
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor([this] { return listItems().size() == 1; }));
  EXPECT_EQ("# c\r\nalpha:MZXW6YTB\r\n", read());
  EXPECT_EQ(0, selectedIndex());  // the new last one
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor([this] { return listItems().empty(); }));
  EXPECT_EQ("# c\r\n", read());
  EXPECT_EQ(-1, selectedIndex());
  EXPECT_EQ(2, box.count);
}

// ---- What is left alone --------------------------------------------------------------

// Cancel, Esc, closing the editor and No write nothing and do not even reload: a line added
// by hand since the last load stays out of the list.
TEST_F(EntryCommandsTest, CancelAndNoWriteNothingAndDoNotReload) {
  const std::string handAdded = handFile + "\r\nzeta:MZXW6YTB\r\n";
  const std::vector<std::string> shown = {"alpha", "  beta  ", "gamma"};
  const struct {
    const char *what;
    Qt::Key key;
    const char *title;
    std::function<void(HWND)> steps;
  } cases[] = {
      {"New, Esc", Qt::Key_Insert, newTitle,
       [](HWND) {
         type("n");
         press(Qt::Key_Tab);
         type("MZXW6YTB");
         press(Qt::Key_Escape);
       }},
      {"Modify, Cancel clicked", Qt::Key_F2, editTitle,
       [](HWND editor) {
         QTest::mouseClick(pmWidgetOf(WinWindowFromID(editor, DID_CANCEL)), Qt::LeftButton);
       }},
      {"Modify, Enter on Cancel", Qt::Key_F2, editTitle,
       [](HWND editor) {
         tabTo(DID_CANCEL, editor);
         press(Qt::Key_Return);
       }},
      {"New, window closed", Qt::Key_Insert, newTitle,
       [](HWND) { visibleWindow(newTitle)->close(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(handFile, 1);
    append("\r\nzeta:MZXW6YTB\r\n");
    edit(c.key, c.title, c.steps);
    EXPECT_EQ(handAdded, read());
    EXPECT_EQ(shown, listItems());
    EXPECT_EQ(1, selectedIndex());
    EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
  }

  SCOPED_TRACE("Delete, No");
  load(handFile, 1);
  append("\r\nzeta:MZXW6YTB\r\n");
  BoxSeen box;
  answerBoxes(QMessageBox::No, &box);
  press(Qt::Key_Delete);
  ASSERT_TRUE(waitFor([&box] { return box.count == 1; }));
  EXPECT_EQ(handAdded, read());
  EXPECT_EQ(shown, listItems());
}

// A failed write leaves the file as it was, says why, and the list shows the file as it now is.
TEST_F(EntryCommandsTest, FailedWritesAreReportedAndTheListReloaded) {
  const std::string longComment = "#" + std::string(4095, 'x') + "\r\n";
  const struct {
    const char *what;
    std::function<void(EntryCommandsTest *)> meddle;  // after the load
    Qt::Key key;
    const char *message;
    std::vector<std::string> shown;
  } cases[] = {
      {"New, line too long",
       [&longComment](EntryCommandsTest *t) { t->append("\r\n" + longComment); },
       Qt::Key_Insert,
       "The file contains a line that is too long to edit safely.",
       {"alpha", "  beta  ", "gamma"}},
      {"New, another save of the file under way",
       [](EntryCommandsTest *t) {
         t->append("\r\nzeta:MZXW6YTB");
         // Its temporary file, locked until its rename (the descriptor stays open to the end).
         std::ofstream(t->path("totp.$$$")) << "the other save's copy";
         flock(open(t->path("totp.$$$").c_str(), O_RDONLY | O_CLOEXEC), LOCK_EX);
       },
       Qt::Key_Insert,
       "Could not write the file.",
       {"alpha", "  beta  ", "gamma", "zeta"}},
      {"Modify, line edited by hand",
       [](EntryCommandsTest *t) {
         t->write(head + alphaLine + invalidLine + "  beta  :MZXW6YTB\r\n" + headerLine +
                  gammaLine);
       },
       Qt::Key_F2,
       fileChangedText,
       {"alpha", "  beta  ", "gamma"}},
      {"Modify, line moved by hand",
       [](EntryCommandsTest *t) { t->write("zeta:MZXW6YTB\r\n" + handFileRewritten); },
       Qt::Key_F2,
       fileChangedText,
       {"zeta", "alpha", "  beta  ", "gamma"}},
      {"Delete, line edited by hand",
       [](EntryCommandsTest *t) {
         t->write(head + alphaLine + invalidLine + "  beta 2:GEZDGNBVGY3TQOJQ\r\n" + headerLine +
                  gammaLine);
       },
       Qt::Key_Delete,
       fileChangedText,
       {"alpha", "  beta 2", "gamma"}},
      {"Delete, file gone",
       [](EntryCommandsTest *t) { std::filesystem::remove(t->path("totp.txt")); },
       Qt::Key_Delete,
       fileChangedText,
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(handFile, 1);
    c.meddle(this);
    const bool existed = std::filesystem::exists(path("totp.txt"));
    const std::string before = read();
    BoxSeen box;
    answerBoxes(QMessageBox::Yes, &box);  // Yes to the question, OK to the error
    if (c.key == Qt::Key_Delete) {
      press(c.key);
    } else {
      const bool isNew = c.key == Qt::Key_Insert;
      edit(c.key, isNew ? newTitle : editTitle, [isNew](HWND) {
        if (isNew) {
          type("n");
          press(Qt::Key_Tab);
          type("MZXW6YTB");
        }
        press(Qt::Key_Return);
      });
    }
    ASSERT_TRUE(
        waitFor([&box, &c] { return !box.texts.empty() && box.texts.back() == c.message; }));
    EXPECT_EQ(QMessageBox::Critical, box.icon);
    EXPECT_EQ(existed, std::filesystem::exists(path("totp.txt")));
    EXPECT_EQ(before, read());
    EXPECT_TRUE(waitFor([this, &c] { return listItems() == c.shown; }));
    std::filesystem::remove(path("totp.$$$"));
  }
}

// ---- With a master key ---------------------------------------------------------------

TEST_F(EntryCommandsTest, NewAndModifyWriteSealedSecretsWhileAKeyIsLoaded) {
  useKey();
  char sealed[sealedTextSize];
  const uint8_t secret[] = {'H', 'e',  'l',  'l',  'o',
                            '!', 0xDE, 0xAD, 0xBE, 0xEF};  // JBSWY3DPEHPK3PXP
  sealSecret(secret, sizeof secret, "sealed", sealed);
  const std::string sealedLine = std::string("sealed:") + sealed + ";SHA1,7,30\r\n";
  load(keyHeader + sealedLine + "plain:MZXW6YTB\r\n");
  ASSERT_EQ(2, entryTable.count);

  // Modify without a change: the secret shows in base32, and its sealed field stays as it was.
  edit(Qt::Key_F2, editTitle, [](HWND editor) {
    EXPECT_EQ("JBSWY3DPEHPK3PXP", field(editor, secretFieldId));
    press(Qt::Key_Return);
  });
  std::string file = read();
  EXPECT_EQ(keyHeader + sealedLine + "plain:MZXW6YTB\r\n", file);

  // A plain entry modified while a key is loaded is written sealed.
  select(1);
  edit(Qt::Key_F2, editTitle, [](HWND) { press(Qt::Key_Return); });
  file = read();
  ASSERT_EQ(std::string::npos, file.find("MZXW6YTB"));
  size_t start = file.find("plain:") + 6;
  std::string sealedField = file.substr(start, file.find('\r', start) - start);
  EXPECT_EQ("MZXW6YTB", opened(sealedField));

  // New: sealed, never the plain base32.
  edit(Qt::Key_Insert, newTitle, [](HWND) {
    type("fresh");
    press(Qt::Key_Tab);
    type("gezd gnbv gy3t qojq");
    press(Qt::Key_Return);
  });
  file = read();
  EXPECT_EQ(std::string::npos, file.find("GEZDGNBVGY3TQOJQ"));
  start = file.find("fresh:") + 6;
  sealedField = file.substr(start, file.find('\r', start) - start);
  EXPECT_EQ("GEZDGNBVGY3TQOJQ", opened(sealedField));
  EXPECT_EQ(3, entryTable.count);
  EXPECT_EQ(2, selectedIndex());
  EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
}

// The key in force may come from a mistyped password, which opens every sealed secret to
// wrong bytes. An edit that leaves the secret as shown keeps the line's sealed field byte for
// byte, so the real secret stays in the file; name and options are written as usual. Only a
// secret whose text the user changed is sealed anew.
TEST_F(EntryCommandsTest, ASecretLeftAsShownKeepsItsSealedFieldByteForByte) {
  useKey();
  const uint8_t secret[] = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};
  char sealedText[sealedTextSize];
  sealSecret(secret, sizeof secret, "mail", sealedText);
  const std::string sealed = sealedText;
  keyState.masterKey[31] ^= 0x20;  // the key of a password mistyped at start
  const struct {
    const char *what;
    std::string line;  // the entry's line in the file
    std::function<void(HWND)> steps;
    std::string written;
  } kept[] = {
      {"F2, Enter", "mail:" + sealed + ";SHA1,7,30", [](HWND) { press(Qt::Key_Return); },
       "mail:" + sealed + ";SHA1,7,30"},
      {"options as typed by hand, blanks around", "  mail :" + sealed + ";sha256,8,60  ",
       [](HWND) { press(Qt::Key_Return); }, "  mail :" + sealed + ";SHA256,8,60"},
      {"blanks after the field", "mail:" + sealed + " \t", [](HWND) { press(Qt::Key_Return); },
       "mail:" + sealed},
      {"renamed, 8 digits", "mail:" + sealed,
       [](HWND) {
         retype("post");
         for (int i = 0; i < 3; i++) press(Qt::Key_Tab);
         retype("8");
         press(Qt::Key_Return);
       },
       "post:" + sealed + ";SHA1,8,30"},
      {"a letter typed into the secret and taken back", "mail:" + sealed,
       [](HWND) {
         press(Qt::Key_Tab);
         press(Qt::Key_End);
         type("A");
         press(Qt::Key_Backspace);
         press(Qt::Key_Return);
       },
       "mail:" + sealed},
  };
  for (const auto &c : kept) {
    SCOPED_TRACE(c.what);
    load(keyHeader + c.line + "\r\nafter:MZXW6YTB\r\n");
    ASSERT_EQ(2, entryTable.count);
    edit(Qt::Key_F2, editTitle, c.steps);
    EXPECT_EQ(keyHeader + c.written + "\r\nafter:MZXW6YTB\r\n", read());
    EXPECT_TRUE(allZero(entryForm.secretText, sizeof entryForm.secretText));
    EXPECT_TRUE(allZero(entryForm.initialSecret, sizeof entryForm.initialSecret));
  }

  SCOPED_TRACE("the secret changed");
  load(keyHeader + "mail:" + sealed + ";SHA1,7,30\r\nafter:MZXW6YTB\r\n");
  edit(Qt::Key_F2, editTitle, [](HWND) {
    press(Qt::Key_Tab);
    retype("gezd gnbv gy3t qojq");
    press(Qt::Key_Return);
  });
  const std::string file = read();
  const size_t start = file.find("mail:") + 5, end = file.find(';', start);
  ASSERT_NE(std::string::npos, end);
  const std::string field = file.substr(start, end - start);
  EXPECT_NE(sealed, field);
  EXPECT_EQ("GEZDGNBVGY3TQOJQ", opened(field)) << "sealed under the key in force";
  EXPECT_EQ(keyHeader + "mail:" + field + ";SHA1,7,30\r\nafter:MZXW6YTB\r\n", file);
}

}  // namespace
