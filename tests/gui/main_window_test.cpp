// The main window through real input: the list and its refill, the title, the keys, the
// menu bar and the About box.
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"

using namespace gui;

namespace {

// Reads the Qt widget itself, so that a check can look at the QString on screen beside the bytes
// listItems() gives. The cast yields null for another kind of widget, and the callers use the
// result without a check.
QListWidget *list() { return qobject_cast<QListWidget *>(pmWidgetOf(listWindow)); }

// Steps with the File or Help menu open, reached as a user would, by its mnemonic.
void withMenuOpen(Qt::Key mnemonic, const std::function<void(QMenu *)> &steps) {
  // An ASSERT leaves only the function it stands in, so when the menu does not open the steps are
  // skipped but the calling test goes on to its own checks.
  QMenu *menu = openMenu(mnemonic);
  ASSERT_NE(nullptr, menu);
  steps(menu);
  // Steps that chose an item have closed the menu already. Esc goes out only while a popup still
  // shows; otherwise it would reach the window that the command has just opened.
  if (QApplication::activePopupWidget() != nullptr) press(Qt::Key_Escape);
  // The next key of the test must go to the window, not to a menu still closing.
  ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
}

// Matches by prefix because an item's text may go on after its name with a tab and its key:
// "&Modify" finds "&Modify\tF2". The first match wins; null means no item begins so.
QAction *actionOf(QMenu *menu, const QString &prefix) {
  for (QAction *action : menu->actions())
    if (action->text().startsWith(prefix)) return action;
  return nullptr;
}

}  // namespace

TEST_F(MainWindowTest, ListShowsTheNamesInFileOrderAndEveryByte) {
  // "zeta" before "alpha" would show up any sorting. The lone byte E9 at the end of the third name
  // begins a UTF-8 sequence that never goes on, so that name is not UTF-8, while the C3 BC of the
  // fourth is a proper "ü".
  load(entriesNamed({"zeta", "alpha", "caf\xE9", "Z\xC3\xBCrich", "Mid"}));
  EXPECT_EQ(listItems(),
            (std::vector<std::string>{"zeta", "alpha", "caf\xE9", "Z\xC3\xBCrich", "Mid"}));
  // Stops here on a short list, since item() gives null past the end and the lines below
  // dereference it.
  ASSERT_EQ(list()->count(), 5);
  EXPECT_EQ(list()->item(2)->text(),
            QString::fromLatin1("caf\xE9"));  // not UTF-8: one byte, one character
  EXPECT_EQ(list()->item(3)->text(), QString::fromUtf8("Z\xC3\xBCrich"));
}

// A name longer than the table's 47 characters shows them with "…" at its end, so that it is
// never taken for the whole name; a character the cut splits is left out, and a name that is
// not UTF-8 (shown as Latin-1, which has no "…") ends in three dots.
TEST_F(MainWindowTest, ListShowsACutNameWithAnEllipsis) {
  std::string eAcutes;  // two bytes each: the 47th byte splits one
  // Thirty letters make 60 bytes. A cut at 47 keeps 23 whole letters, 46 bytes, and half of the
  // 24th, which must go: hence the substr(0, 46) expected below.
  for (int i = 0; i < 30; i++) eAcutes += "\xC3\xA9";
  // The first two names stand on either side of the limit: 47 characters show unchanged, 48 are
  // cut. In the third, "Example:" takes 8 of the 47 characters, which leaves 39 for the x's.
  load(entriesNamed({std::string(47, 'n'), std::string(48, 'n'), "Example:" + std::string(60, 'x'),
                     eAcutes, std::string(60, '\xE9')}));
  EXPECT_EQ(listItems(), (std::vector<std::string>{
                             std::string(47, 'n'),
                             std::string(47, 'n') + "\xE2\x80\xA6",
                             "Example:" + std::string(39, 'x') + "\xE2\x80\xA6",
                             eAcutes.substr(0, 46) + "\xE2\x80\xA6",
                             std::string(47, '\xE9') + "...",
                         }));
  ASSERT_EQ(list()->count(), 5);
  EXPECT_EQ(list()->item(3)->text(), QString::fromUtf8(eAcutes.substr(0, 46).c_str()) + u'\u2026');
  EXPECT_EQ(list()->item(4)->text(), QString(47, QChar(0xE9)) + "...");
}

TEST_F(MainWindowTest, RefillClampsTheIndexIntoTheList) {
  // Three entries have the indexes 0 to 2, so 5 and 3 come down to 2, and -1 and -7 come up to 0.
  const struct {
    int index;
    int selected;
  } cases[] = {{5, 2}, {3, 2}, {2, 2}, {1, 1}, {0, 0}, {-1, 0}, {-7, 0}};
  for (const auto &c : cases) {
    load(entriesNamed({"a", "b", "c"}), c.index);
    EXPECT_EQ(selectedIndex(), c.selected) << "index " << c.index;
  }
  // With no entries there is no index to clamp to: the 0 asked for must become -1, not stay 0.
  load("", 0);
  EXPECT_EQ(selectedIndex(), -1) << "an empty list gets no selection";
}

TEST_F(MainWindowTest, TitleReportsTheLastLoad) {
  const struct {
    std::string file;
    std::string title;
  } cases[] = {
      {entriesNamed({"a", "b"}), "KAVRIN"},
      {"# only a comment\r\n\r\n", "KAVRIN"},
      {entriesNamed({"a"}) + "no colon here\r\nbad:not base32!\r\n",
       "KAVRIN - 2 invalid line(s) skipped"},
  };
  // Comments and blank lines do not count as skipped. The third file counts two: a line without a
  // colon and one whose secret is not base32.
  for (const auto &c : cases) {
    load(c.file);
    EXPECT_EQ(textOf(frame), c.title);
  }
  // load() takes the text of a file, so the case of no file at all removes it and runs the reading
  // and the refill by itself.
  std::filesystem::remove(dir + "/totp.txt");
  loadEntries();
  refillList(client, 0);
  // The title takes at most the first 70 characters of the path; substr gives the whole path when
  // it is shorter.
  EXPECT_EQ(textOf(frame), "KAVRIN - Cannot open " + std::string(dataFilePath).substr(0, 70));
}

// Hostile files reach the window through F5: each shows a clear title, and the window goes on
// answering its keys.
TEST_F(MainWindowTest, HostileFilesGiveAClearTitleAndTheWindowGoesOn) {
  std::string binary;
  // As 7919 is odd, any 256 steps in a row give each byte value once, so the 4096 bytes hold every
  // value 16 times, line ends and NULs among them, and are the same on every run.
  for (int i = 0; i < 4096; i++) binary += char((i * 7919 + 13) & 0xFF);
  const struct {
    std::string file;
    // A pattern, because the number of bad lines in the binary file is left open; the other rows
    // fix the whole title.
    const char *title;
  } cases[] = {
      {binary, "^KAVRIN( - [0-9]+ invalid line\\(s\\) skipped)?$"},
      {std::string(1000, '\x1A') + "\r\r\r", "^KAVRIN$"},
      {"\r\r\r\r\x1A\x1A", "^KAVRIN$"},
      {"\xFF\xFE:JBSWY3DP\r\n\xC3\x28:JBSWY3DP\r\n", "^KAVRIN$"},
      {std::string(10 * 1024 * 1024, 'A') + "\n", "^KAVRIN - 1 invalid line\\(s\\) skipped$"},
  };
  for (const auto &c : cases) {
    // Written and then reloaded by the key, so that each file goes the way a user's F5 takes, over
    // whatever the file before it left in the window.
    write(c.file);
    press(Qt::Key_F5);
    EXPECT_TRUE(QRegularExpression(c.title).match(QString::fromStdString(textOf(frame))).hasMatch())
        << textOf(frame);
  }
  EXPECT_EQ(listItems().size(), 0u) << "the last file holds no entry";
  std::filesystem::remove(dir + "/totp.txt");
  // A directory under the file's name is there but cannot be read as a file, and it must give the
  // same title as a file that cannot be opened.
  std::filesystem::create_directory(dir + "/totp.txt");
  press(Qt::Key_F5);
  EXPECT_EQ(textOf(frame), "KAVRIN - Cannot open " + std::string(dataFilePath).substr(0, 70));
  // The empty directory has to go before a file can be written under its name. The good file after
  // it shows that neither the error title nor the empty list sticks.
  std::filesystem::remove(dir + "/totp.txt");
  write(entriesNamed({"back"}));
  press(Qt::Key_F5);
  EXPECT_EQ(listItems(), (std::vector<std::string>{"back"}));
  EXPECT_EQ(textOf(frame), "KAVRIN");
}

// F5 reloads and keeps the position selected, clamped when the file lost entries.
TEST_F(MainWindowTest, F5KeepsTheSelectedPosition) {
  // Three Downs from the first row select index 3. With 6 or 4 entries left that index still
  // exists; with 3 or 2 the last one, 2 or 1, takes over; with none the selection is -1.
  const struct {
    int remaining;
    int selected;
  } cases[] = {{6, 3}, {4, 3}, {3, 2}, {2, 1}, {0, -1}};
  for (const auto &c : cases) {
    load(entriesNamed({"n0", "n1", "n2", "n3", "n4", "n5"}));
    for (int i = 0; i < 3; i++) press(Qt::Key_Down);
    ASSERT_EQ(selectedIndex(), 3);
    std::vector<std::string> names;
    // New names, m0 and on, so that the list compared below can only have come from the file just
    // written.
    for (int i = 0; i < c.remaining; i++) names.push_back("m" + std::to_string(i));
    write(entriesNamed(names));
    press(Qt::Key_F5);
    EXPECT_EQ(listItems(), names);
    EXPECT_EQ(selectedIndex(), c.selected) << c.remaining << " entries left";
  }
  // The position, not the name: the fourth stays selected after two entries above it went.
  load(entriesNamed({"n0", "n1", "n2", "n3", "n4", "n5"}));
  for (int i = 0; i < 3; i++) press(Qt::Key_Down);
  write(entriesNamed({"n2", "n3", "n4", "n5"}));
  press(Qt::Key_F5);
  // n3 itself has moved up to index 1; the row selected at index 3 is now n5.
  EXPECT_EQ(selectedIndex(), 3);
  write(entriesNamed({"a"}) + "bad line\r\n");
  press(Qt::Key_F5);
  EXPECT_EQ(textOf(frame), "KAVRIN - 1 invalid line(s) skipped");
}

// The shift states are not looked at; with nothing selected Del and F2 do nothing at all.
TEST_F(MainWindowTest, DelAndF2ActOnTheSelectionWhateverTheShiftState) {
  // asks tells which window the key must bring: true for the question of Delete, false for the
  // editor of Modify.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool asks;
  } cases[] = {
      {Qt::Key_Delete, Qt::NoModifier, true},
      {Qt::Key_Delete, Qt::ShiftModifier, true},
      {Qt::Key_F2, Qt::NoModifier, false},
      {Qt::Key_F2, Qt::ControlModifier, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QKeySequence(int(c.key) | int(c.modifiers)).toString().toStdString());
    // Made anew for each case, so the counts start at 0, and set up before the key is pressed, so
    // that whatever opens is answered or closed. The No keeps both entries for the check of the
    // list.
    BoxSeen boxes;
    answerBoxes(QMessageBox::No, &boxes);
    WindowCloser editors("Edit entry");
    load(entriesNamed({"first", "second"}), 1);
    press(c.key, c.modifiers);
    // The sum lets either window end the wait; the branch below then tells whether it was the
    // right one.
    ASSERT_TRUE(waitFor([&] { return boxes.count + editors.seen == 1; }));
    if (c.asks) {
      EXPECT_EQ(boxes.text, "Delete the entry \"second\"?");
    } else {
      EXPECT_EQ(editors.seen, 1);
    }
    EXPECT_EQ(listItems(), (std::vector<std::string>{"first", "second"}));

    load("");
    press(c.key, c.modifiers);
    // Sends the command straight to the window as well, so that its handler has to cope with no
    // selection by itself, without a greyed menu item in front of it.
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(c.key == Qt::Key_F2 ? modifyCommand : deleteCommand),
               MPFROM2SHORT(CMDSRC_MENU, FALSE));
    // Nothing can be waited for when nothing should come, so a window opened late gets this time
    // to be counted. The 1 expected is the one from the first half of the case.
    QTest::qWait(100);
    EXPECT_EQ(boxes.count + editors.seen, 1) << "nothing may happen without a selection";
  }
}

TEST_F(MainWindowTest, InsOpensTheNewEntryEditorEvenOnAnEmptyList) {
  WindowCloser editors("New entry");
  press(Qt::Key_Insert);
  // The closer shuts the editor as it appears, so the count, not an open window, is what shows
  // that it came.
  EXPECT_TRUE(waitFor([&] { return editors.seen == 1; }));
}

TEST_F(MainWindowTest, EnterOnAnEmptyListOpensNothing) {
  WindowCloser codes("TOTP");
  press(Qt::Key_Return);
  QTest::qWait(100);
  EXPECT_EQ(codes.seen, 0);
}

TEST_F(MainWindowTest, MenuBarHasEveryItemInOrder) {
  auto *bar = qobject_cast<QMenuBar *>(pmWidgetOf(WinWindowFromID(frame, FID_MENU)));
  ASSERT_NE(nullptr, bar);
  QStringList top;
  for (QAction *action : bar->actions()) top << action->text();
  EXPECT_EQ(top, QStringList({"&File", "&Help"}));

  // The order is part of the check, and the positions of Import (4) and Export (7) are used again
  // below: a new item above them means changing those indexes too. A null text marks a separator.
  const struct {
    USHORT id;
    const char *text;
  } fileItems[] = {
      {newCommand, "&New\tIns"},
      {modifyCommand, "&Modify\tF2"},
      {deleteCommand, "&Delete\tDel"},
      {separatorId, nullptr},
      {importMenuId, "&Import"},
      {showQrCommand, "Show Q&R code"},
      {copyUriCommand, "&Copy URI"},
      {exportMenuId, "&Export"},
      {secondSeparatorId, nullptr},
      {skippedCommand, "&Skipped lines..."},
      {mergeCommand, "Mer&ge sync conflicts..."},
      {passwordCommand, "&Password..."},
      {preferencesCommand, "Pre&ferences..."},
      {lockCommand, "&Lock\tCtrl+L"},
      {quitCommand, "&Quit"},
  };
  constexpr int fileCount = int(std::size(fileItems));
  auto *file = qobject_cast<QMenu *>(pmWidgetOf(fileMenu));
  ASSERT_NE(nullptr, file);
  const QList<QAction *> actions = file->actions();
  // The loop indexes actions by the table's size, so a menu of another length has to stop here.
  ASSERT_EQ(actions.size(), fileCount);
  for (int i = 0; i < fileCount; i++) {
    SCOPED_TRACE(i);
    if (fileItems[i].text == nullptr) {
      EXPECT_TRUE(actions[i]->isSeparator());
      continue;
    }
    EXPECT_EQ(actions[i]->text(), QString(fileItems[i].text));
    EXPECT_TRUE(actions[i]->shortcut().isEmpty()) << "the keys come through WM_CHAR";
    char text[64] = "";
    // The same text is asked for through the menu's message, by id, so an id tied to the wrong
    // item shows up even when the order on screen is right. Mnemonics are marked with "~" there
    // and with "&" in Qt, hence the replace.
    WinSendMsg(fileMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(fileItems[i].id, sizeof text),
               MPFROMP(text));
    EXPECT_EQ(QString(text).replace('~', '&'), QString(fileItems[i].text))
        << "id " << fileItems[i].id;
  }
  QMenu *import = actions[4]->menu();
  ASSERT_NE(nullptr, import);
  QStringList importTexts;
  for (QAction *action : import->actions()) importTexts << action->text();
  EXPECT_EQ(importTexts, QStringList({"&Paste URI", "QR code from clipboard &image",
                                      "QR code from &file...", "&Scan screen",
                                      "&Backup file..."}));
  QMenu *exports = actions[7]->menu();
  ASSERT_NE(nullptr, exports);
  QStringList exportTexts;
  for (QAction *action : exports->actions()) exportTexts << action->text();
  EXPECT_EQ(exportTexts, QStringList({"&Links...", "&Aegis vault..."}));
  auto *help = qobject_cast<QMenu *>(
      pmWidgetOf(WinWindowFromID(WinWindowFromID(frame, FID_MENU), helpMenuId)));
  ASSERT_NE(nullptr, help);
  ASSERT_EQ(help->actions().size(), 1);
  EXPECT_EQ(help->actions()[0]->text(), QString("&About..."));
}

// Modify, Delete, Show QR code and Copy URI are greyed out exactly when nothing in the table is
// selected; the Export submenu when the table is empty.
TEST_F(MainWindowTest, ModifyAndDeleteFollowTheSelectionWhenTheMenuOpens) {
  // The third case parts the two rules: with two entries and none selected, Modify and its like
  // are off while Export stays on. In the last, the index 1 asked for is clamped to the only
  // entry, so something is selected.
  const struct {
    std::string file;
    bool deselect;
    bool enabled;
  } cases[] = {
      {entriesNamed({"a", "b"}), false, true},
      {"", false, false},
      {entriesNamed({"a", "b"}), true, false},
      {entriesNamed({"a"}), false, true},
  };
  for (const auto &c : cases) {
    load(c.file, 1);
    // Takes the selection off the second row and leaves both entries in the list, a state that
    // load() alone does not give.
    if (c.deselect) WinSendMsg(listWindow, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(FALSE));
    // The items are looked at while the menu is open, since their state is brought up to date as
    // it opens.
    withMenuOpen(Qt::Key_F, [&](QMenu *menu) {
      for (const char *item : {"&Modify", "&Delete", "Show Q&R code", "&Copy URI"}) {
        QAction *action = actionOf(menu, item);
        ASSERT_NE(nullptr, action) << item;
        EXPECT_EQ(action->isEnabled(), c.enabled)
            << item << " with " << listItems().size() << " entries";
      }
      for (const char *item : {"&New", "&Import", "&Password", "&Quit"})
        EXPECT_TRUE(actionOf(menu, item)->isEnabled());
      EXPECT_EQ(actionOf(menu, "&Export")->isEnabled(), !c.file.empty());
    });
  }
}

TEST_F(MainWindowTest, FileNewByMnemonicOpensTheEditor) {
  WindowCloser editors("New entry");
  withMenuOpen(Qt::Key_F, [](QMenu *) { press(Qt::Key_N); });
  EXPECT_TRUE(waitFor([&] { return editors.seen == 1; }));
}

TEST_F(MainWindowTest, AboutBoxNamesTheProgramAndItsPlatform) {
  BoxSeen boxes;
  answerBoxes(QMessageBox::No, &boxes);
  withMenuOpen(Qt::Key_H, [](QMenu *) { press(Qt::Key_A); });
  // The record read next is that of the last box, so the box has to be counted first.
  ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
  const PmMessageBoxRecord &box = pmLastMessageBox();
  EXPECT_EQ(box.title, QString("About KAVRIN"));
  EXPECT_EQ(box.style, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  const QStringList lines = box.text.split('\n');
  // Guards the indexes below, and asks for at least one more line after the blank third.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QString("KAVRIN - time-based one-time passwords (RFC 6238)"));
  EXPECT_EQ(lines[1], QString("for Linux desktops (Qt 6 Widgets)"));
  EXPECT_EQ(lines[2], QString());
}

// The box's word wrap may break the text wherever the line-breaking rules allow it (after a
// hyphen among them), so the name of the key derivation must offer no such place.
TEST_F(MainWindowTest, AboutBoxNeverBreaksTheKeyDerivationsName) {
  BoxSeen boxes;
  answerBoxes(QMessageBox::Ok, &boxes);
  withMenuOpen(Qt::Key_H, [](QMenu *) { press(Qt::Key_A); });
  ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
  const QString text = pmLastMessageBox().text;
  // Each dot stands for any one character, so the name is found whichever kind of hyphen joins its
  // parts.
  const QRegularExpressionMatch name = QRegularExpression("PBKDF2.HMAC.SHA256").match(text);
  ASSERT_TRUE(name.hasMatch());
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  breaks.setPosition(name.capturedStart());
  // From the start of the name this finds the next place where a line may break. The name is 18
  // characters long: an ordinary hyphen after "PBKDF2" would give a place 7 characters in and
  // fail, while a break right at its end is allowed.
  const qsizetype next = breaks.toNextBoundary();
  EXPECT_GE(next, name.capturedEnd())
      << "a line may break after \""
      << text.mid(name.capturedStart(), next - name.capturedStart()).toStdString() << "\"";
}
