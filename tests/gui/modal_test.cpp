// The modal runner and the message boxes: placement, the main window refusing input while a
// modal window is up, what closing and quitting end, and the error boxes.
#include <QListWidget>

#include "commands/save_error.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "store/rewrite.h"
#include "ui/code_window.h"

using enum RewriteResult;

using namespace gui;

namespace {

constexpr char oneEntry[] = "first:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\r\nsecond:GEZDGNBVGY3TQOJQ\r\n";

SWP positionOf(HWND frame) {
  SWP position{};
  WinQueryWindowPos(frame, &position);
  return position;
}

}  // namespace

TEST(CentredPosition, TruncatesTowardZero) {
  const struct {
    LONG position, ownerSize, size, expected;
  } cases[] = {
      {100, 320, 280, 120}, {100, 250, 160, 145}, {0, 320, 421, -50},  // -101 / 2 is -50, not -51
      {0, 320, 420, -50},   {10, 101, 0, 60},     {-30, 10, 11, -30},
  };
  for (const auto &c : cases)
    EXPECT_EQ(centredPosition(c.position, c.ownerSize, c.size), c.expected)
        << c.position << " " << c.ownerSize << " " << c.size;
}

// The code window over the main window at (100, 100), 320 x 250; while it is up the main
// window takes no clicks and no keys; afterwards it is enabled, active and focused. The clock
// is a good one: an unsynchronised clock widens the code window for its warning.
TEST_F(MainWindowTest, ModalWindowIsCentredAndTheMainWindowWaits) {
  clockSynchronised = [] { return true; };
  load(oneEntry);
  const SWP main = positionOf(frame);
  ASSERT_EQ((std::vector<LONG>{main.x, main.y, main.cx, main.cy}),
            (std::vector<LONG>{100, 100, 320, 250}));
  QObject steps;
  endIfStuck(&steps, {"TOTP"});
  bool checked = false;
  int boxesBefore = pmLastMessageBox().count;
  when(&steps, whenUp("TOTP"), [&] {
    const SWP code = positionOf(WinQueryWindow(modalClient(), QW_PARENT));
    // Taller than its 160 pixels by what the large code and the next code's row need.
    EXPECT_EQ(code.cx, 280);
    EXPECT_GT(code.cy, 160);
    EXPECT_EQ((std::vector<LONG>{code.x, code.y}),
              (std::vector<LONG>{100 + (320 - 280) / 2, 100 + (250 - code.cy) / 2}));
    EXPECT_FALSE(WinIsWindowEnabled(frame));
    clickItem(listWindow, 1);
    QWidget *list = pmWidgetOf(listWindow);
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(selectedIndex(), 0) << "a click on the disabled main window moved its selection";
    EXPECT_EQ(pmLastMessageBox().count, boxesBefore) << "Del reached the disabled main window";
    checked = true;
    press(Qt::Key_Escape);
  });
  press(Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return checked && !windowUp("TOTP"); }));
  EXPECT_TRUE(WinIsWindowEnabled(frame));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
  EXPECT_TRUE(waitFor([] { return WinQueryFocus(HWND_DESKTOP) == listWindow; }));
}

// Run inside the program's own loop, so that a stray WM_QUIT would end it early.
TEST_F(MainWindowTest, ClosingTheModalWindowClosesOnlyIt) {
  load(oneEntry);
  QObject steps;
  endIfStuck(&steps, {"TOTP", "KAVRIN"});
  bool closed = false;
  bool quitByTest = false;
  when(
      &steps, [] { return QApplication::focusWidget() == pmWidgetOf(listWindow); },
      [&] {
        when(&steps, whenUp("TOTP"),
             [&] { visibleWindow("TOTP")->close(); });  // as the title bar's close does
        press(Qt::Key_Return);
        closed = !windowUp("TOTP");
        when(&steps, always, [&] {
          quitByTest = true;
          WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
        });
      });
  runMessageLoop(WinQueryAnchorBlock(client));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(quitByTest) << "closing the modal window ended the program's loop";
  EXPECT_TRUE(WinIsWindowVisible(frame));
  EXPECT_TRUE(WinIsWindowEnabled(frame));
}

TEST_F(MainWindowTest, QuitWhileAModalWindowIsUpEndsBothLoops) {
  load(oneEntry);
  QObject steps;
  endIfStuck(&steps, {"TOTP", "KAVRIN"});
  bool modalReturned = false;
  when(
      &steps, [] { return QApplication::focusWidget() == pmWidgetOf(listWindow); },
      [&] {
        when(&steps, whenUp("TOTP"), [&] { WinPostMsg(modalClient(), WM_QUIT, MPVOID, MPVOID); });
        press(Qt::Key_Return);
        modalReturned = true;
      });
  runMessageLoop(WinQueryAnchorBlock(client));  // returns only on a WM_QUIT
  EXPECT_TRUE(modalReturned);
  EXPECT_EQ(visibleWindow("TOTP"), nullptr);
  EXPECT_TRUE(WinIsWindowEnabled(frame));
}

TEST_F(MainWindowTest, ErrorBoxIsTitledKavrinWithTheErrorIcon) {
  whenMessageBoxShows([](QMessageBox *box) {
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::Ok)->click();
  });
  showError(client, "Something \"quoted\" went wrong.");
  const PmMessageBoxRecord &box = pmLastMessageBox();
  EXPECT_EQ(box.title, QString("KAVRIN"));
  EXPECT_EQ(box.text, QString("Something \"quoted\" went wrong."));
  EXPECT_EQ(box.style, 0x4040u);
  EXPECT_EQ(box.answer, MBID_OK);
}

// The focus lands on the control named, once the box is closed.
TEST_F(MainWindowTest, ErrorAndFocusSendsTheFocusToTheFieldAtFault) {
  load(oneEntry);
  QObject owner;
  endIfStuck(&owner, {"TOTP"});
  bool done = false;
  runSteps(&owner, {{whenUp("TOTP"), [&] {
                       const HWND dialog = modalClient();
                       const HWND cancel = WinWindowFromID(dialog, DID_CANCEL);
                       pressKeyInNextMessageBox(Qt::Key_Return);
                       showErrorAndFocus(dialog, DID_CANCEL, "Wrong.");
                       EXPECT_EQ(pmLastMessageBox().text, QString("Wrong."));
                       EXPECT_EQ(pmLastMessageBox().style, MB_OK | MB_ERROR | MB_MOVEABLE);
                       // The window's focus control, whether or not the window is active again yet.
                       EXPECT_EQ(pmWidgetOf(dialog)->window()->focusWidget(), pmWidgetOf(cancel));
                       done = true;
                       visibleWindow("TOTP")->close();
                     }}});
  press(Qt::Key_Return);
  EXPECT_TRUE(waitFor([&] { return done && visibleWindow("TOTP") == nullptr; }));
}

TEST_F(MainWindowTest, SaveErrorShowsTheResultsMessageAndNothingForOk) {
  const struct {
    RewriteResult result;
    const char *text;
  } cases[] = {
      {ok, nullptr},
      {fileChanged,
       "The file was changed by another program. Press F5 to reload it, then try again."},
      {lineTooLong, "The file contains a line that is too long to edit safely."},
      {writeFailed, "Could not write the file."},
      {RewriteResult(-99), "Could not write the file."},
  };
  for (const auto &c : cases) {
    pressKeyInNextMessageBox(Qt::Key_Return);
    const int before = pmLastMessageBox().count;
    showSaveError(client, c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(pmLastMessageBox().count, before) << "a box for ok";
      continue;
    }
    EXPECT_EQ(pmLastMessageBox().count, before + 1);
    EXPECT_EQ(pmLastMessageBox().text, QString(c.text));
    EXPECT_EQ(pmLastMessageBox().title, QString("KAVRIN"));
    EXPECT_EQ(pmLastMessageBox().style, MB_OK | MB_ERROR | MB_MOVEABLE);
  }
}
