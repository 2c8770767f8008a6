// The window follows its entry file: what another program does to it (kavrin-cli, an editor
// or a sync saving by rename, a delete) shows in the list without F5, keeping the selected
// account by name (F5 keeps the position); not while a window of the main one's is up, and a new password
// of the file is asked for before anything is shown.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"

using namespace gui;

namespace {

constexpr char missingTitlePrefix[] = "KAVRIN - Cannot open ";
constexpr char changedTitle[] = "KAVRIN - The file's password was changed: press F5 to give it";

class FileWatchTest : public MainWindowTest {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(TRUE, watchEntryFile(client));
  }

  void TearDown() override {
    stopWatchingEntryFile(client);
    MainWindowTest::TearDown();
  }

  // The file as given, loaded as the window loads it, with the item at index selected.
  void shown(const std::string &content, int index = 0) {
    write(content);
    reloadList(client, index);
  }

  // As an editor or a sync saves: a new file renamed over the entry file.
  void replace(const std::string &content) const {
    write(".sync-tmp", content);
    std::filesystem::rename(path(".sync-tmp"), path("totp.txt"));
  }

  // kavrin-cli on the test's file, input on its standard input; its exit status.
  int cli(const std::string &arguments, const std::string &input = "") const {
    const std::string command = std::string(KAVRIN_CLI) + " -f '" + path("totp.txt") + "' " +
                                arguments + " >/dev/null 2>&1";
    FILE *pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) return -1;
    fputs(input.c_str(), pipe);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string title() { return textOf(frame); }

  // The program's loop runs until the list shows those names.
  static bool listBecomes(const std::vector<std::string> &names) {
    return dispatchUntil([&names] { return listItems() == names; });
  }
};

TEST_F(FileWatchTest, AnotherProgramsChangeShowsWithoutF5) {
  const struct {
    const char *way;
    std::function<void(FileWatchTest *)> change;
    std::vector<std::string> names;
  } cases[] = {
      {"written in place",
       [](FileWatchTest *t) { t->write(entriesNamed({"alpha", "beta", "edited"})); },
       {"alpha", "beta", "edited"}},
      {"renamed over it",
       [](FileWatchTest *t) { t->replace(entriesNamed({"synced", "alpha"})); },
       {"synced", "alpha"}},
      {"kavrin-cli add", [](FileWatchTest *t) {
         ASSERT_EQ(0, t->cli("add --name terminal", "GEZDGNBVGY3TQOJQ\n"));
       },
       {"alpha", "beta", "terminal"}},
      {"kavrin-cli remove",
       [](FileWatchTest *t) { ASSERT_EQ(0, t->cli("remove --yes alpha")); },
       {"beta"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    shown(entriesNamed({"alpha", "beta"}));
    c.change(this);
    EXPECT_TRUE(listBecomes(c.names));
    EXPECT_EQ("KAVRIN", title());
    EXPECT_TRUE(dispatchUntil(listFollowsFile));
    EXPECT_EQ(pmWidgetOf(listWindow), QApplication::focusWidget()) << "the focus stays";
  }
}

// A sync deletes the file, then brings it back by a rename: the title says it is gone, and the
// watch, left on the folder, sees it come back.
TEST_F(FileWatchTest, AFileDeletedAndBroughtBackIsSeenBothTimes) {
  shown(entriesNamed({"alpha", "beta"}), 1);
  std::filesystem::remove(path("totp.txt"));
  EXPECT_TRUE(listBecomes({}));
  EXPECT_EQ(0u, title().rfind(missingTitlePrefix, 0)) << title();
  replace(entriesNamed({"alpha", "beta", "gamma"}));
  EXPECT_TRUE(listBecomes({"alpha", "beta", "gamma"}));
  EXPECT_EQ("KAVRIN", title());
  // And again in place, which only a watch on the new file sees.
  write(entriesNamed({"alpha"}));
  EXPECT_TRUE(listBecomes({"alpha"}));
}

// The selected account stays selected by its name through the watch's reload, which the user
// did not ask for (F5 keeps the position); where the name is gone, the position stays, clamped
// to the list.
TEST_F(FileWatchTest, TheSelectedAccountIsKeptByName) {
  const std::vector<std::string> before{"a", "twin", "b", "twin", "c"};
  const struct {
    const char *what;
    int selected;
    std::vector<std::string> after;
    int expected;
  } cases[] = {
      {"lines added above it", 4, {"new1", "new2", "a", "twin", "b", "twin", "c"}, 6},
      {"lines removed above it", 2, {"b", "twin", "c"}, 0},
      {"the second of two alike", 3, {"x", "twin", "y", "twin"}, 3},
      {"the first of two alike", 1, {"twin", "y", "twin"}, 0},
      {"its name gone: the position", 2, {"p", "q", "r", "s"}, 2},
      {"its name gone, the list shorter", 4, {"p", "q"}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    shown(entriesNamed(before), c.selected);
    ASSERT_EQ(c.selected, selectedIndex());
    replace(entriesNamed(c.after));
    EXPECT_TRUE(listBecomes(c.after));
    EXPECT_EQ(c.after, listItems());
    EXPECT_EQ(c.expected, selectedIndex());
  }
}

// Another program's change reloads under the filter typed: the names it lets through, the
// same account selected, the line unchanged.
TEST_F(FileWatchTest, AnotherProgramsChangeKeepsTheFilter) {
  shown(entriesNamed({"bank", "twin mail", "b", "twin", "c"}));
  type("TWIN");
  press(Qt::Key_Down);
  ASSERT_EQ(3, selectedIndex());
  replace(entriesNamed({"twin new", "bank", "twin mail", "b", "twin"}));
  EXPECT_TRUE(listBecomes({"twin new", "twin mail", "twin"}));
  EXPECT_EQ(4, selectedIndex()) << "twin, kept by its name";
  EXPECT_EQ("Find: TWIN", textOf(filterLine));
  EXPECT_TRUE(WinIsWindowVisible(filterLine));
}

// A change while the entry editor is up waits: the editor's command would find its table
// changed under it. Once the editor closes, the list follows.
TEST_F(FileWatchTest, AChangeWaitsForTheOpenWindowToClose) {
  shown(entriesNamed({"alpha", "beta"}), 1);
  std::vector<std::string> listWhileOpen;
  runWhile({{whenUp("Edit entry"), [this] { replace(entriesNamed({"new", "alpha", "beta"})); }},
            {fileReloadOwed,
             [&listWhileOpen] {
               listWhileOpen = listItems();
               press(Qt::Key_Escape);
             }}},
           [] { press(Qt::Key_F2); });
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), listWhileOpen);
  EXPECT_TRUE(listBecomes({"new", "alpha", "beta"}));
  EXPECT_EQ(2, selectedIndex()) << "beta, still";
  EXPECT_TRUE(dispatchUntil(listFollowsFile));
}

// The fault the wait keeps away: Del asks about beta; a reload while the question is up would
// put alpha where beta was, and Yes would delete alpha.
TEST_F(FileWatchTest, AChangeWhileDelAsksCannotDeleteAnotherAccount) {
  shown(entriesNamed({"alpha", "beta"}), 1);
  const std::string changed = entriesNamed({"new", "alpha", "beta"});
  BoxSeen seen;
  answerBoxes(QMessageBox::Ok, &seen);  // the save error, if the rewrite refuses
  runWhile({{[] { return openMessageBox() != nullptr; }, [this, &changed] { replace(changed); }},
            {fileReloadOwed,
             [] { QTest::mouseClick(openMessageBox()->button(QMessageBox::Yes), Qt::LeftButton); }}},
           [] { press(Qt::Key_Delete); });
  const std::string after = read();
  EXPECT_NE(std::string::npos, after.find("alpha:")) << after;
  EXPECT_NE(std::string::npos, after.find("new:")) << after;
  EXPECT_TRUE(dispatchUntil(listFollowsFile));
  EXPECT_EQ(after, entriesNamed(listItems()));
}

// The window's own rewrite reloads nothing more: the new entry stays selected, with the focus
// in the list.
TEST_F(FileWatchTest, TheWindowsOwnChangeKeepsTheSelectionAndTheFocus) {
  shown(entriesNamed({"alpha", "beta"}));
  whileWindowOpen(
      "New entry",
      [](HWND) {
        type("gamma");
        press(Qt::Key_Tab);
        type("MZXW6YTBOI");
        press(Qt::Key_Return);
      },
      [] { press(Qt::Key_Insert); });
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), listItems());
  EXPECT_TRUE(dispatchUntil(listFollowsFile));
  EXPECT_EQ(2, selectedIndex());
  EXPECT_TRUE(waitFor(mainWindowReady));
  EXPECT_EQ(pmWidgetOf(listWindow), QApplication::focusWidget());
}

// kavrin-cli gives the file a password: the window asks for it before it shows anything. A
// cancel is not asked again as the file goes on changing under that password; F5 asks.
TEST_F(FileWatchTest, ANewPasswordIsAskedForOnceBeforeTheListShows) {
  shown("alpha:JBSWY3DPEHPK3PXP\r\nbeta:GEZDGNBVGY3TQOJQ\r\n");
  std::vector<std::string> listWhenAsked{"not asked"};
  runWhile({{whenUp(askTitle),
             [&listWhenAsked] {
               listWhenAsked = listItems();
               enterPassword("first");
             }}},
           [this] {
             ASSERT_EQ(0, cli("--password-stdin passwd", "first\nfirst\n"));
             listBecomes({"alpha", "beta"});
           });
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), listWhenAsked)
      << "nothing of the new file shown before the password";
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), listItems());
  EXPECT_EQ(1, keyState.encryptionEnabled);

  runWhile({{whenUp(askTitle), [] { press(Qt::Key_Escape); }}}, [this] {
    ASSERT_EQ(0, cli("--password-stdin passwd", "first\nfirst\nsecond\nsecond\n"));
    listBecomes({});
  });
  EXPECT_EQ(changedTitle, title());

  int asked = 0;
  {
    QObject watcher;  // counts, and closes, a password window while it lives
    when(&watcher, [] { return windowUp(askTitle); }, [&asked] {
      asked++;
      press(Qt::Key_Escape);
    });
    ASSERT_EQ(0, cli("--password-stdin add --name gamma", "second\nMZXW6YTBOI\n"));
    EXPECT_TRUE(dispatchUntil(listFollowsFile));
  }
  EXPECT_EQ(0, asked) << "asked again for the password just refused";
  EXPECT_EQ(changedTitle, title());

  runWhile({{whenUp(askTitle), [] { enterPassword("second"); }}}, [] { press(Qt::Key_F5); });
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), listItems());
}

}  // namespace
