// Finding an account by typing into the main window's list: the names shown, the line under
// the list, the keys that edit the filter, and the commands that must act on the entry the
// filtered row shows, never on the entry at that row's position in the file.
#include <QListWidget>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "ui/code_window.h"

using namespace gui;

namespace {

using Names = std::vector<std::string>;

// The line under the list: its text while it shows, "" while it is hidden.
std::string filterLineText() {
  return WinIsWindowVisible(filterLine) ? textOf(filterLine) : std::string();
}

int listHeight() { return pmWidgetOf(listWindow)->height(); }
int clientHeight() { return pmWidgetOf(listWindow)->parentWidget()->height(); }

std::string selectedName() {
  const int index = selectedIndex();
  return index >= 0 ? entryTable.entries[index].name : "";
}

const Names someNames{"GitHub",    "gitlab", "Bank of Mars", "Z\xC3\xBCrich",
                      "\xC3\x9Cnter", "mail 42", "user@example.com"};

}  // namespace

// Letters match in either ASCII case; a non-ASCII letter matches itself only, in its own case;
// digits, Space once a filter is on, and other printable characters narrow too.
TEST_F(MainWindowTest, TypingNarrowsTheListToTheNamesThatContainTheText) {
  load(entriesNamed(someNames));
  const struct {
    const char *typed;
    Names shown;
  } cases[] = {
      {"a", {"gitlab", "Bank of Mars", "mail 42", "user@example.com"}},
      {"git", {"GitHub", "gitlab"}},
      {"GIT", {"GitHub", "gitlab"}},
      {"HuB", {"GitHub"}},
      {"\xC3\xBC", {"Z\xC3\xBCrich"}},
      {"\xC3\x9C", {"\xC3\x9Cnter"}},
      {"42", {"mail 42"}},
      {"k of m", {"Bank of Mars"}},
      {"@EX", {"user@example.com"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    type(QString::fromUtf8(c.typed));
    EXPECT_EQ(listItems(), c.shown);
    EXPECT_EQ(filterLineText(), std::string("Find: ") + c.typed);
    EXPECT_LT(listHeight(), clientHeight()) << "the line takes its place under the list";
    EXPECT_NE(std::find(c.shown.begin(), c.shown.end(), selectedName()), c.shown.end())
        << "a name shown is selected";
    press(Qt::Key_Escape);
    EXPECT_EQ(listItems(), someNames);
    EXPECT_EQ(filterLineText(), "");
    EXPECT_EQ(listHeight(), clientHeight());
  }
}

// The list's own first-letter jump gives way: a Space without a filter stays the list's.
TEST_F(MainWindowTest, TypingNeverJumpsAndSpaceAloneStartsNoFilter) {
  load(entriesNamed({"alpha", "beta", "gamma"}), 1);
  press(Qt::Key_Space);
  EXPECT_EQ(filterLineText(), "");
  EXPECT_EQ(listItems(), (Names{"alpha", "beta", "gamma"}));
  type("g");
  EXPECT_EQ(listItems(), (Names{"gamma"}));
  EXPECT_EQ(selectedName(), "gamma");
}

// Backspace takes back a character (a whole one, two bytes for "ü"); the first Esc clears the
// filter keeping the account selected, the second does what Esc always did there: nothing.
TEST_F(MainWindowTest, BackspaceTakesACharacterBackAndEscClearsThenDoesNothing) {
  load(entriesNamed({"alpha", "Zürich", "zeta", "gitlab"}));
  type("zü");
  EXPECT_EQ(listItems(), (Names{"Zürich"}));
  press(Qt::Key_Backspace);
  EXPECT_EQ(filterLineText(), "Find: z");
  EXPECT_EQ(listItems(), (Names{"Zürich", "zeta"}));
  press(Qt::Key_Backspace);
  EXPECT_EQ(filterLineText(), "");
  EXPECT_EQ(listItems(), (Names{"alpha", "Zürich", "zeta", "gitlab"}));
  press(Qt::Key_Backspace);  // nothing left to take back
  EXPECT_EQ(listItems().size(), 4u);

  type("lab");
  EXPECT_EQ(selectedName(), "gitlab");
  press(Qt::Key_Escape);
  EXPECT_EQ(filterLineText(), "");
  EXPECT_EQ(listItems(), (Names{"alpha", "Zürich", "zeta", "gitlab"}));
  EXPECT_EQ(selectedName(), "gitlab") << "the account found stays selected";
  press(Qt::Key_Escape);
  EXPECT_EQ(listItems(), (Names{"alpha", "Zürich", "zeta", "gitlab"}));
  EXPECT_EQ(selectedName(), "gitlab");
  EXPECT_TRUE(mainWindowReady()) << "the second Esc closes nothing";
}

TEST_F(MainWindowTest, AFilterThatMatchesNothingShowsAnEmptyListAndSaysSo) {
  load(entriesNamed({"alpha", "beta"}));
  type("xyz");
  EXPECT_EQ(listItems(), Names{});
  EXPECT_EQ(selectedIndex(), -1);
  EXPECT_EQ(filterLineText(), "Find: xyz - no name contains it");
  WindowCloser codes("TOTP");
  press(Qt::Key_Return);
  QTest::qWait(100);
  EXPECT_EQ(codes.seen, 0) << "Enter on no name opens nothing";
  press(Qt::Key_Backspace);
  EXPECT_EQ(filterLineText(), "Find: xy - no name contains it");
}

// The arrows move on the filtered rows; Enter opens the code window of the name selected.
TEST_F(MainWindowTest, EnterOpensTheCodeWindowOfTheFilteredSelection) {
  const struct {
    const char *typed;
    int downs;
    const char *opened;
  } cases[] = {{"alp", 0, "alpha"}, {"alp", 1, "alphabet"}, {"ET", 1, "alphabet"}, {"ga", 0, "gamma"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " and " + std::to_string(c.downs) + " down");
    press(Qt::Key_Escape);
    load(entriesNamed({"alpha", "beta", "alphabet", "gamma"}));
    type(c.typed);
    for (int i = 0; i < c.downs; i++) press(Qt::Key_Down);
    std::string opened;
    whileWindowOpen(
        "TOTP",
        [&opened](HWND) {
          opened = currentEntry.name;
          press(Qt::Key_Escape);
        },
        [] { press(Qt::Key_Return); });
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(filterLineText(), std::string("Find: ") + c.typed) << "the code window keeps it";
  }
}

// Del and F2 on a filtered list act on the entry the row shows: the second "x" row is x3, the
// fourth entry of the file, never the second.
TEST_F(MainWindowTest, DelAndF2OnAFilteredListActOnTheEntryShown) {
  const Names file{"n0", "x1", "n2", "x3", "n4"};
  const struct {
    const char *typed;
    int downs;
    const char *name;
  } cases[] = {{"x", 0, "x1"}, {"x", 1, "x3"}, {"n", 2, "n4"}, {"3", 0, "x3"}, {"N", 1, "n2"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " and " + std::to_string(c.downs) + " down");
    press(Qt::Key_Escape);
    load(entriesNamed(file));
    type(c.typed);
    for (int i = 0; i < c.downs; i++) press(Qt::Key_Down);

    std::string edited;
    whileWindowOpen(
        "Edit entry",
        [&edited](HWND client) {
          char text[64] = "";
          WinQueryWindowText(WinWindowFromID(client, nameFieldId), sizeof text, text);
          edited = text;
          press(Qt::Key_Escape);
        },
        [] { press(Qt::Key_F2); });
    EXPECT_EQ(edited, c.name);

    BoxSeen boxes;
    answerBoxes(QMessageBox::Yes, &boxes);
    press(Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1 && mainWindowReady(); }));
    EXPECT_EQ(boxes.text, "Delete the entry \"" + std::string(c.name) + "\"?");
    Names left;
    for (const std::string &name : file)
      if (name != c.name) left.push_back(name);
    EXPECT_EQ(read(), entriesNamed(left));
    Names matching;
    for (const std::string &name : left)
      if (QString::fromStdString(name).contains(QString::fromUtf8(c.typed), Qt::CaseInsensitive))
        matching.push_back(name);
    EXPECT_EQ(listItems(), matching) << "the filter stays";
    EXPECT_EQ(filterLineText(), std::string("Find: ") + c.typed +
                                    (matching.empty() ? " - no name contains it" : ""));
  }
}

// F5 reloads under the filter: the new file's names that match, the selection as F5 keeps it.
TEST_F(MainWindowTest, F5KeepsTheFilter) {
  load(entriesNamed({"work mail", "bank", "home mail"}));
  type("MAIL");
  press(Qt::Key_Down);
  write(entriesNamed({"mail new", "bank", "work mail", "home mail", "other"}));
  press(Qt::Key_F5);
  EXPECT_EQ(listItems(), (Names{"mail new", "work mail", "home mail"}));
  EXPECT_EQ(filterLineText(), "Find: MAIL");
  EXPECT_EQ(selectedName(), "work mail") << "the file's third entry, as F5 keeps the position";
  write(entriesNamed({"bank"}));
  press(Qt::Key_F5);
  EXPECT_EQ(filterLineText(), "Find: MAIL - no name contains it");
}

// A new account that the filter would hide clears it, so that the user sees what they made.
TEST_F(MainWindowTest, ANewAccountTheFilterWouldHideClearsIt) {
  load(entriesNamed({"alpha", "beta"}));
  type("alp");
  whileWindowOpen(
      "New entry",
      [](HWND) {
        type("gamma");
        press(Qt::Key_Tab);
        type("MZXW6YTBOI");
        press(Qt::Key_Return);
      },
      [] { press(Qt::Key_Insert); });
  EXPECT_EQ(listItems(), (Names{"alpha", "beta", "gamma"}));
  EXPECT_EQ(filterLineText(), "");
  EXPECT_EQ(selectedName(), "gamma");
}
