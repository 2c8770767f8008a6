// Message boxes: icon, buttons, default button and title of each style, modal to the
// application over the owner's frame, and the MBID_ answers.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

namespace {

using Button = QMessageBox::StandardButton;

// One row of the table behind the first test: the style handed to WinMessageBox and what the Qt
// box must then show. defaultButton also decides the answer expected, since the test ends each box
// with Return.
struct Style {
  const char *name;
  ULONG style;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  Button defaultButton;
};

// The error box, the delete confirmation and the About box, and the other styles there are.
const Style styles[] = {
    {"error", MB_OK | MB_ERROR | MB_MOVEABLE, QMessageBox::Critical, QMessageBox::Ok,
     QMessageBox::Ok},
    {"delete confirmation", MB_YESNO | MB_QUERY | MB_MOVEABLE, QMessageBox::Question,
     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
    {"about", MB_OK | MB_INFORMATION | MB_MOVEABLE, QMessageBox::Information, QMessageBox::Ok,
     QMessageBox::Ok},
    {"warning, second default", MB_OKCANCEL | MB_WARNING | MB_DEFBUTTON2, QMessageBox::Warning,
     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
    {"no icon, second default", MB_YESNO | MB_DEFBUTTON2, QMessageBox::NoIcon,
     QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
};

class MessageBoxTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
    showFrame(frame);
  }
  HWND frame = NULLHANDLE, client = NULLHANDLE;
};

TEST_F(MessageBoxTest, EachStyleShowsItsIconButtonsDefaultAndTitle) {
  for (const Style &s : styles) {
    SCOPED_TRACE(s.name);
    // Stays false if the callback never runs; without it the expectations inside would be skipped
    // unnoticed and the row could still pass.
    bool checked = false;
    // Set up before the call, because WinMessageBox returns only once the box is answered. That
    // also keeps the locals captured by reference alive while the callback runs.
    gui::whenMessageBoxShows([&](QMessageBox *box) {
      checked = true;
      EXPECT_EQ(box->icon(), s.icon);
      EXPECT_EQ(box->standardButtons(), s.buttons);
      EXPECT_EQ(box->defaultButton(), box->button(s.defaultButton));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("KAVRIN"));
      EXPECT_EQ(box->text(), QStringLiteral("Line one\nline two"));
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      // The call names the client as owner, yet the box must hang on the frame's widget.
      EXPECT_EQ(box->parentWidget(), pmWidgetOf(frame));
      EXPECT_TRUE(box->isAncestorOf(QApplication::focusWidget()));
      EXPECT_EQ(gui::lastMessageBox().style, s.style);
      // The record already holds the style while the box is open, but its answer stays 0 until the
      // box closes; the last check of the loop sees it filled in.
      EXPECT_EQ(gui::lastMessageBox().answer, 0u);
      QTest::keyClick(box, Qt::Key_Return);  // takes the default button
    });
    const ULONG answer =
        WinMessageBox(HWND_DESKTOP, client, "Line one\nline two", "KAVRIN", 0, s.style);
    EXPECT_TRUE(checked);
    // The "warning, second default" row has Cancel as its default, matches none of the three
    // comparisons and so ends at MBID_CANCEL. A row with any other default button needs its own
    // branch here.
    const ULONG expected = s.defaultButton == QMessageBox::Ok    ? MBID_OK
                           : s.defaultButton == QMessageBox::Yes ? MBID_YES
                           : s.defaultButton == QMessageBox::No  ? MBID_NO
                                                                 : MBID_CANCEL;
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(gui::lastMessageBox().answer, expected);
  }
}

TEST_F(MessageBoxTest, TheAnswerIsTheButtonClickedOrTheRefusalOnEscape) {
  struct Case {
    ULONG style;
    ULONG clicked;  // 0: Esc
    ULONG answer;
  };
  // Esc gives No for a Yes/No box and Cancel for OK/Cancel; a box with OK alone has no refusal to
  // give, so Esc answers MBID_OK there.
  const Case cases[] = {
      {MB_YESNO | MB_QUERY, MBID_YES, MBID_YES}, {MB_YESNO | MB_QUERY, MBID_NO, MBID_NO},
      {MB_OKCANCEL, MBID_OK, MBID_OK},           {MB_OKCANCEL, MBID_CANCEL, MBID_CANCEL},
      {MB_OK | MB_ERROR, MBID_OK, MBID_OK},      {MB_OK | MB_ERROR, 0, MBID_OK},
      {MB_YESNO | MB_QUERY, 0, MBID_NO},         {MB_OKCANCEL, 0, MBID_CANCEL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " answer " << c.clicked);
    if (c.clicked != 0)
      gui::answerNextMessageBox(c.clicked);
    else
      gui::pressKeyInNextMessageBox(Qt::Key_Escape);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", "KAVRIN", 0, c.style), c.answer);
  }
}

TEST_F(MessageBoxTest, TheOwnerRefusesInputWhileTheBoxIsOpen) {
  const HWND button = WinCreateWindow(client, WC_BUTTON, "OK", WS_VISIBLE, 10, 10, 80, 28, client,
                                      HWND_TOP, 1, nullptr, nullptr);
  gui::whenMessageBoxShows([&](QMessageBox *box) {
    // Clicked while the box is still open; the OK click after it closes the box and lets
    // WinMessageBox return.
    gui::click(button);
    box->button(QMessageBox::Ok)->click();
  });
  WinMessageBox(HWND_DESKTOP, frame, "text", "KAVRIN", 0, MB_OK);
  // Delivers whatever is still queued before counting, so that a zero means no command was made,
  // not that one is waiting.
  gui::dispatchQueued();
  EXPECT_EQ(gui::messageLog().count(WM_COMMAND), 0);
}

// With no window manager to place it, the box sits over the middle of its owner's window,
// wherever that is, and wholly on the screen.
TEST_F(MessageBoxTest, TheBoxIsCentredOverItsOwner) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char *name;
    LONG x, y;
    const char *text;
  };
  const Case cases[] = {
      {"short text, owner on the left", 20, 150, "Delete the entry?"},
      {"long text, owner further right", 300, 250,
       "A longer text that the box wraps over several lines, as the About box and the error "
       "boxes do, so that its size is known only once it shows."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    showFrame(frame, c.x, c.y, 360, 250);
    // Read back from Qt after the move, so both centres are in Qt's screen coordinates and x and y
    // need no conversion.
    const QPoint middle = pmWidgetOf(frame)->frameGeometry().center();
    QRect shown;
    gui::whenMessageBoxShows([&](QMessageBox *box) {
      shown = box->frameGeometry();
      box->button(QMessageBox::Ok)->click();
    });
    WinMessageBox(HWND_DESKTOP, client, c.text, "KAVRIN", 0, MB_OK | MB_ERROR);
    // A default QRect is empty, so a callback that never ran stops the test here.
    ASSERT_FALSE(shown.isEmpty());
    // QRect::center() rounds to whole pixels: a rectangle 360 wide from x 20 ends at 379 and gives
    // 199, not 199.5. One pixel of difference is therefore allowed.
    EXPECT_LE(std::abs(shown.center().x() - middle.x()), 1)
        << shown.center().x() << " " << middle.x();
    EXPECT_LE(std::abs(shown.center().y() - middle.y()), 1)
        << shown.center().y() << " " << middle.y();
    EXPECT_TRUE(screen.contains(shown));
  }
}

TEST_F(MessageBoxTest, TextsFollowTheEightBitRule) {
  gui::answerNextMessageBox(MBID_OK);
  // The lone E9 is not valid UTF-8, so the text is read as Latin-1; C3 B6 is valid, so the title
  // is read as UTF-8. Each string is judged by itself, even within one call.
  WinMessageBox(HWND_DESKTOP, frame, "caf\xE9", "J\xC3\xB6rg", 0, MB_OK);
  EXPECT_EQ(gui::lastMessageBox().text, QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(gui::lastMessageBox().title, QString::fromUtf8("J\xC3\xB6rg"));
}

TEST_F(MessageBoxTest, AnUnknownButtonStyleAnswersError) {
  // No answer is arranged beforehand, so the call has to return by itself; nothing in this test
  // would close a box.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", "KAVRIN", 0, 0x0007), MBID_ERROR);
}

}  // namespace
