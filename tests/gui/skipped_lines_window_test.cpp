// The "Skipped lines" window through real input: File > Skipped lines... by its mnemonics,
// one row for each line the load skipped, and the keys and the button that close it.
#include <QListWidget>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "store/skipped_lines.h"
#include "ui/skipped_window.h"

using namespace gui;

namespace {

constexpr char title[] = "Skipped lines";
constexpr char secret[] = "GEZDGNBVGY3TQOJQ";

// Comments, blank lines and good entries between lines skipped for each kind of reason.
const std::string mixedFile =
    "# accounts\r\n"
    "good:GEZDGNBVGY3TQOJQ\r\n"
    "\r\n"
    "no colon here\r\n"
    "bad base32:GEZ1\r\n"
    "  spaced name :GEZDGNBVGY3TQOJQ;MD5\r\n"
    ":GEZDGNBVGY3TQOJQ;,9\r\n"
    "vault:$AAAA\r\n"
    "also good:MZXW6YTB\r\n";
const std::vector<std::string> mixedRows = {
    "Line 4: no \":\" between the name and the secret",
    "Line 5  bad base32: the secret is not base32",
    "Line 6    spaced name : the algorithm must be SHA1, SHA256 or SHA512",
    "Line 7: digits must be 6 to 8",
    "Line 8  vault: a sealed secret but no master password",
};

QListWidget *rowsWidget(HWND client) {
  return qobject_cast<QListWidget *>(pmWidgetOf(WinWindowFromID(client, skippedListId)));
}

std::vector<std::string> rowsOf(HWND client) {
  return itemsOf(WinWindowFromID(client, skippedListId));
}

class SkippedLinesWindowTest : public MainWindowTest {
 protected:
  // The window opened from the File menu by Alt+F then S, with steps run in it; they must
  // close it.
  void withSkippedWindow(std::function<void(HWND client)> steps) {
    whileWindowOpen(title, steps, [] {
      ASSERT_NE(nullptr, openMenu(Qt::Key_F));
      press(Qt::Key_S);
    });
    EXPECT_EQ(nullptr, visibleWindow(title));
  }

  // Whether File > Skipped lines... can be chosen, as the menu shows it once open.
  bool menuItemEnabled() {
    QMenu *menu = openMenu(Qt::Key_F);
    EXPECT_NE(nullptr, menu);
    if (menu == nullptr) return false;
    bool enabled = false;
    bool found = false;
    for (QAction *action : menu->actions())
      if (action->text().startsWith("&Skipped lines..."))
        found = true, enabled = action->isEnabled();
    EXPECT_TRUE(found) << "no Skipped lines item in the File menu";
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    return enabled;
  }
};

}  // namespace

TEST_F(SkippedLinesWindowTest, MenuItemIsEnabledExactlyWhenTheLastLoadSkippedLines) {
  const struct {
    const char *what;
    std::string file;
    bool enabled;
  } cases[] = {
      {"all good", "# c\r\na:GEZDGNBVGY3TQOJQ\r\n\r\nb:MZXW6YTB\r\n", false},
      {"empty", "", false},
      {"one bad line", "a:GEZDGNBVGY3TQOJQ\r\nb:1\r\n", true},
      {"only a bad line", "nothing to read\r\n", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    load(c.file);
    EXPECT_EQ(c.enabled, menuItemEnabled());
  }
  // Reloaded after the file was put right, the item goes grey again.
  load("a:GEZDGNBVGY3TQOJQ\r\nb:1\r\n");
  write("a:GEZDGNBVGY3TQOJQ\r\n");
  focusList();
  press(Qt::Key_F5);
  EXPECT_FALSE(menuItemEnabled());
}

// Each row names the line, its name where it has one (blanks and all), and the reason; the
// title and the list of entries stay as the load left them.
TEST_F(SkippedLinesWindowTest, ListsEachSkippedLineWithItsNameAndReason) {
  load(mixedFile);
  ASSERT_EQ(std::vector<std::string>({"good", "also good"}), listItems());
  const std::string mainTitle = textOf(frame);
  withSkippedWindow([](HWND client) {
    EXPECT_EQ(mixedRows, rowsOf(client));
    EXPECT_EQ(pmWidgetOf(WinWindowFromID(client, skippedListId)), QApplication::focusWidget());
    EXPECT_EQ("OK", textOf(WinWindowFromID(client, DID_OK)));
    // A screen reader names the list after its window, as it has no label of its own.
    EXPECT_EQ("Skipped lines",
              pmWidgetOf(WinWindowFromID(client, skippedListId))->accessibleName().toStdString());
    press(Qt::Key_Escape);
  });
  EXPECT_EQ(mainTitle, textOf(frame));
  EXPECT_EQ("KAVRIN - 5 invalid line(s) skipped", mainTitle);
  EXPECT_EQ(std::vector<std::string>({"good", "also good"}), listItems());
  EXPECT_EQ(pmWidgetOf(listWindow), QApplication::focusWidget());
}

// Rows can be looked through with clicks and arrows; only Enter, keypad Enter, Esc, OK and
// the frame's close button end the window, wherever the focus is.
TEST_F(SkippedLinesWindowTest, ClicksAndArrowsMoveInTheListEnterEscAndOkClose) {
  enum Way { enter, keypadEnter, escape, clickOk, tabEnter, closeFrame };
  const struct {
    Way way;
    const char *what;
  } cases[] = {
      {enter, "Enter"},        {keypadEnter, "keypad Enter"},  {escape, "Esc"},
      {clickOk, "OK clicked"}, {tabEnter, "Tab to OK, Enter"}, {closeFrame, "close button"},
  };
  load(mixedFile);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    withSkippedWindow([&c](HWND client) {
      const HWND list = WinWindowFromID(client, skippedListId);
      clickItem(list, 2);
      EXPECT_EQ(2, SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)),
                                           MPVOID)));
      press(Qt::Key_Down);
      EXPECT_EQ(3, rowsWidget(client)->currentRow());
      ASSERT_NE(nullptr, visibleWindow(title)) << "a click or an arrow closed the window";
      switch (c.way) {
        case enter: press(Qt::Key_Return); break;
        case keypadEnter: pressKeypadEnter(); break;
        case escape: press(Qt::Key_Escape); break;
        case clickOk: click(WinWindowFromID(client, DID_OK)); break;
        case tabEnter:
          press(Qt::Key_Tab);
          EXPECT_EQ(WinWindowFromID(client, DID_OK), focusWindow());
          press(Qt::Key_Return);
          break;
        case closeFrame: visibleWindow(title)->close(); break;
      }
    });
  }
}

// Lines after the 100th entry are listed too, whatever else is wrong with them; past the 200
// recorded, one row tells how many more there are.
TEST_F(SkippedLinesWindowTest, LinesAfterTheTableAndBeyondTheRecordedAreAccountedFor) {
  std::string file;
  for (int i = 1; i <= 101; i++) file += "e" + std::to_string(i) + ":" + secret + "\r\n";
  for (int i = 0; i < 204; i++) file += "junk line\r\n";
  load(file);
  ASSERT_EQ(100, entryTable.count);
  withSkippedWindow([](HWND client) {
    const std::vector<std::string> rows = rowsOf(client);
    ASSERT_EQ(201u, rows.size());
    EXPECT_EQ("Line 101  e101: after the 100th entry", rows[0]);
    EXPECT_EQ("Line 102: after the 100th entry", rows[1]);
    EXPECT_EQ("Line 300: after the 100th entry", rows[199]);
    EXPECT_EQ("... and 5 more", rows[200]);
    press(Qt::Key_Return);
  });
}
