// Windows: outer frame sizes and lower-left positions, child placement, the 8-bit text
// rule, text limits, focus and activation, the wait pointer and the clipboard.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QClipboard>
#include <QMimeData>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <cstring>
#include <string>

namespace {

using gui::messageLog;

class WindowTest : public gui::RecordingTest {
 protected:
  // PM counts y upwards from the bottom of the screen and Qt downwards from the top, so the tests
  // need this height to turn one into the other.
  static int screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

  // A child control of the client, as the windows make them.
  static HWND control(HWND client, PCSZ windowClass, PCSZ text, ULONG style, ULONG id) {
    // The client is both parent and owner. Each control starts in the lower-left corner at 100 by
    // 22, so a test that needs them side by side has to move them itself.
    return WinCreateWindow(client, windowClass, text, WS_VISIBLE | style, 0, 0, 100, 22, client,
                           HWND_TOP, id, nullptr, nullptr);
  }
};

TEST_F(WindowTest, AFramesOuterSizeAndLowerLeftPositionRoundTrip) {
  struct Placement {
    const char *name;
    ULONG flags;
    LONG x, y, cx, cy;
  };
  // The negative x must come back as -50 and not be pulled onto the screen. For the first row on a
  // screen 1000 high, y 100 and height 250 put the top edge at 1000 - 350 = 650 in Qt's terms.
  const Placement placements[] = {
      {"main window",
       FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST,
       100, 100, 320, 250},
      {"code window", FCF_TITLEBAR | FCF_DLGBORDER, 120, 145, 280, 160},
      {"editor left of the screen", FCF_TITLEBAR | FCF_DLGBORDER, -50, 105, 420, 240},
      {"password window", FCF_TITLEBAR | FCF_DLGBORDER, 80, 160, 360, 130},
  };
  for (const Placement &p : placements) {
    SCOPED_TRACE(p.name);
    HWND client;
    const HWND frame = createFrame(&client, p.flags);
    ASSERT_NE(frame, NULLHANDLE);
    WinSetWindowPos(frame, HWND_TOP, p.x, p.y, p.cx, p.cy,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    SWP position;
    ASSERT_EQ(WinQueryWindowPos(frame, &position), TRUE);
    EXPECT_EQ(position.x, p.x);
    EXPECT_EQ(position.y, p.y);
    EXPECT_EQ(position.cx, p.cx);
    EXPECT_EQ(position.cy, p.cy);
    // What the screen shows: the outer frame, its top at screen height - (y + cy).
    const QRect outer = pmWidgetOf(frame)->frameGeometry();
    EXPECT_EQ(outer.width(), p.cx);
    EXPECT_EQ(outer.height(), p.cy);
    EXPECT_EQ(outer.x(), p.x);
    EXPECT_EQ(outer.y(), screenHeight() - (p.y + p.cy));
    WinDestroyWindow(frame);
  }
}

TEST_F(WindowTest, ADialogFrameHasAFixedSizeAndNoMinimiseOrMaximise) {
  HWND client;
  const HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_DLGBORDER);
  WinSetWindowPos(frame, HWND_TOP, 100, 100, 280, 160, SWP_SIZE | SWP_MOVE | SWP_SHOW);
  const QWidget *widget = pmWidgetOf(frame);
  // Equal minimum and maximum sizes are how a Qt widget is held at one size.
  EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
  EXPECT_FALSE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(WindowTest, AFrameMovedByTheUserReportsWhereItIsNow) {
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame, 100, 100, 320, 250);
  // The move bypasses WinSetWindowPos, so a position remembered from that call would be out of
  // date. On a screen 1080 high the new y is 1080 - 50 - 250 = 780.
  pmWidgetOf(frame)->move(200, 50);  // as a window manager does on a drag
  SWP position;
  WinQueryWindowPos(frame, &position);
  EXPECT_EQ(position.x, 200);
  EXPECT_EQ(position.y, screenHeight() - 50 - 250);
  EXPECT_EQ(position.cx, 320);
  EXPECT_EQ(position.cy, 250);
}

TEST_F(WindowTest, ChildrenArePlacedFromTheLowerLeftAndStayThereWhenTheClientGrows) {
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  const HWND button = control(client, WC_BUTTON, "OK", 0, 1);
  WinSetWindowPos(button, HWND_TOP, 10, 20, 80, 28, SWP_MOVE | SWP_SIZE);
  const QWidget *clientWidget = pmWidgetOf(client);
  // The 48 is y 20 plus height 28. In a client 200 high, the button's top is at 152 from the top,
  // which leaves 20 below it.
  EXPECT_EQ(pmWidgetOf(button)->geometry(), QRect(10, clientWidget->height() - 48, 80, 28));
  // The client's height is read afresh after this, so the same expression gives a lower top edge.
  // The button has to be moved in Qt's terms to keep its 20 from the bottom.
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 350, SWP_SIZE);
  EXPECT_EQ(pmWidgetOf(button)->geometry(), QRect(10, clientWidget->height() - 48, 80, 28));
  SWP position;
  WinQueryWindowPos(button, &position);
  EXPECT_EQ(position.x, 10);
  EXPECT_EQ(position.y, 20);
  EXPECT_EQ(position.cx, 80);
  EXPECT_EQ(position.cy, 28);
}

// Names come as bytes: valid UTF-8 shows as UTF-8, anything else as Latin-1, and reading
// back an unchanged text gives the bytes that were set.
TEST_F(WindowTest, TextsShowAsUtf8OrLatin1AndReadBackAsTheSameBytes) {
  struct Text {
    const char *name;
    const char *bytes;
    const char *shownUtf8;
  };
  // A lone E9 is no valid UTF-8 and shows as U+00E9, written C3 A9 in the last column. C0 AF is an
  // overlong form that a decoder must reject, so it shows as two characters, U+00C0 and U+00AF.
  const Text texts[] = {
      {"ASCII", "GitHub:alice", "GitHub:alice"},
      {"UTF-8", "J\xC3\xB6rg \xE2\x82\xAC", "J\xC3\xB6rg \xE2\x82\xAC"},
      {"Latin-1", "caf\xE9", "caf\xC3\xA9"},
      {"overlong UTF-8 is Latin-1", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a lone continuation byte", "a\x80z", "a\xC2\x80z"},
  };
  HWND client;
  const HWND frame = createFrame(&client);
  const HWND field = control(client, WC_ENTRYFIELD, "", ES_MARGIN, 101);
  const HWND button = control(client, WC_BUTTON, "", 0, 1);
  const HWND list = control(client, WC_LISTBOX, "", 0, 20);
  for (const Text &t : texts) {
    SCOPED_TRACE(t.name);
    const QString shown = QString::fromUtf8(t.shownUtf8);
    WinSetWindowText(frame, t.bytes);
    WinSetWindowText(field, t.bytes);
    WinSetWindowText(button, t.bytes);
    // The list is emptied for each row, so the text added at its end is item 0 both for the widget
    // and for LM_QUERYITEMTEXT.
    WinSendMsg(list, LM_DELETEALL, MPVOID, MPVOID);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t.bytes));
    EXPECT_EQ(pmWidgetOf(frame)->windowTitle(), shown);
    EXPECT_EQ(static_cast<QLineEdit *>(pmWidgetOf(field))->text(), shown);
    EXPECT_EQ(static_cast<QPushButton *>(pmWidgetOf(button))->text(), shown);
    EXPECT_EQ(static_cast<QListWidget *>(pmWidgetOf(list))->item(0)->text(), shown);
    char buffer[64];
    for (const HWND hwnd : {frame, field, button}) {
      // The buffer's size includes the terminating zero, but the answer does not count it.
      EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buffer, buffer),
                static_cast<LONG>(std::strlen(t.bytes)));
      EXPECT_STREQ(buffer, t.bytes);
    }
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buffer), MPFROMP(buffer));
    EXPECT_STREQ(buffer, t.bytes);
  }
}

TEST_F(WindowTest, TypedTextReadsBackAsUtf8CutWithoutSplittingACharacter) {
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  const HWND field = control(client, WC_ENTRYFIELD, "caf\xE9", ES_MARGIN, 101);
  WinSetFocus(HWND_DESKTOP, field);
  // Typing goes in at the cursor, so it is first moved to the end to put the new letter behind the
  // old text.
  gui::press(Qt::Key_End);
  gui::type("\xC3\xA9");  // typed é
  char buffer[64];
  WinQueryWindowText(field, sizeof buffer, buffer);
  EXPECT_STREQ(buffer, "caf\xC3\xA9\xC3\xA9");  // changed, so all of it UTF-8

  struct Cut {
    LONG bufferSize;
    const char *expected;
  };
  // One byte of each size goes to the terminating zero. Size 5 has room for four bytes, but the
  // fourth would be the first half of the two-byte letter, so "caf" is all that comes back. Size 6
  // fits that letter, and size 7 would split the next one.
  const Cut cuts[] = {{1, ""}, {4, "caf"}, {5, "caf"}, {6, "caf\xC3\xA9"}, {7, "caf\xC3\xA9"}};
  for (const Cut &c : cuts) {
    SCOPED_TRACE(c.bufferSize);
    // The filling wipes out the zero left by the round before, so the result cannot look properly
    // ended by accident.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(WinQueryWindowText(field, c.bufferSize, buffer),
              static_cast<LONG>(std::strlen(c.expected)));
    EXPECT_STREQ(buffer, c.expected);
  }
  // Latin-1 has no sequences to keep whole.
  WinSetWindowText(field, "\xE9\xE9\xE9");
  EXPECT_EQ(WinQueryWindowText(field, 3, buffer), 2);
  EXPECT_STREQ(buffer, "\xE9\xE9");
}

TEST_F(WindowTest, AnEntryFieldTakesNoMoreThanItsTextLimitTypedOrPasted) {
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  const HWND field = control(client, WC_ENTRYFIELD, "", ES_MARGIN | ES_UNREADABLE, 111);
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
  auto *edit = static_cast<QLineEdit *>(pmWidgetOf(field));
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  WinSetFocus(HWND_DESKTOP, field);
  gui::type("abcdefg");
  EXPECT_EQ(edit->text(), QStringLiteral("abcde"));
  // The text typed before has used up the limit. Without clearing the field there would be no room
  // for the paste.
  edit->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("0123456789"));
  gui::press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("01234"));
}

// The limit counts the bytes the program reads back, not characters: what does not fit is
// dropped whole characters at a time, typed, pasted in the middle or set, so that the field
// shows exactly the bytes the program gets.
TEST_F(WindowTest, AnEntryFieldsLimitCountsTheBytesItsTextReadsBackAs) {
  // Input reaches the field in three ways: by keys, by Ctrl+V from the clipboard and by
  // WinSetWindowText. The same limit has to hold for each of them.
  enum class Put { type, paste, set };
  // For the paste into the middle of "abc" with limit 6, the three old bytes count first. One
  // two-byte letter makes 5 and a second would make 7, so one goes in and "bc" stays behind it.
  const struct {
    const char *what;
    const char *initial;  // the field's text when made
    USHORT limit;
    int cursor;  // where the input goes, in characters from the start
    Put put;
    const char *input;     // UTF-8 (set: the bytes as given)
    const char *readBack;  // what WinQueryWindowText gives afterwards
    // Qt counts UTF-16 units, so a character outside the basic plane counts as two. Pasted after
    // "abc" it leaves the cursor at 3 + 2 = 5, while its bytes bring the text to 3 + 4 = 7 of the
    // 9 allowed.
    int cursorAfter;       // -1: not looked at
  } cases[] = {
      {"Cyrillic typed, two bytes each", "", 5, 0, Put::type, "\xD0\xB6\xD0\xB8\xD0\xB2",
       "\xD0\xB6\xD0\xB8", -1},
      {"a letter typed into the last byte", "abcd", 5, 4, Put::type, "\xC3\xA9", "abcd", -1},
      {"a paste cut to what fits", "ab", 5, 2, Put::paste, "\xE2\x82\xAC\xE2\x82\xAC",
       "ab\xE2\x82\xAC", 3},
      {"a paste in the middle, the text after it kept", "abc", 6, 1, Put::paste,
       "\xD0\xB6\xD0\xB6\xD0\xB6",
       "a\xD0\xB6"
       "bc",
       2},
      {"a pair of surrogates not split", "abc", 9, 3, Put::paste,
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "abc\xF0\x9F\x98\x80", 5},
      {"no half of a pair where one character is left", "abcd", 5, 4, Put::paste,
       "\xF0\x9F\x98\x80", "abcd", 4},
      {"UTF-8 set", "", 5, 0, Put::set, "\xD0\xB6\xD0\xB6\xD0\xB6", "\xD0\xB6\xD0\xB6", -1},
      {"Latin-1 set, one byte each", "", 5, 0, Put::set, "\xE9\xE9\xE9\xE9\xE9\xE9",
       "\xE9\xE9\xE9\xE9\xE9", -1},
      {"a made text longer than a limit set later", "\xD0\xB6\xD0\xB6\xD0\xB6", 5, 0, Put::type, "",
       "\xD0\xB6\xD0\xB6", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HWND client;
    const HWND frame = createFrame(&client);
    showFrame(frame);
    const HWND field = control(client, WC_ENTRYFIELD, c.initial, ES_MARGIN, 101);
    // The limit comes after the initial text and has to cut that as well. In the last row six
    // bytes meet a limit of 5: a third letter would be split, so two letters, four bytes, remain
    // although nothing is typed.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(c.limit), MPVOID);
    auto *edit = static_cast<QLineEdit *>(pmWidgetOf(field));
    WinSetFocus(HWND_DESKTOP, field);
    // Starting from Home makes the cursor position independent of where making the field and
    // setting its limit left it.
    gui::press(Qt::Key_Home);
    for (int i = 0; i < c.cursor; i++) gui::press(Qt::Key_Right);
    if (c.put == Put::type) {
      gui::type(c.input);
    } else if (c.put == Put::paste) {
      QGuiApplication::clipboard()->setText(QString::fromUtf8(c.input));
      gui::press(Qt::Key_V, Qt::ControlModifier);
    } else {
      WinSetWindowText(field, c.input);
    }
    char buffer[64];
    WinQueryWindowText(field, sizeof buffer, buffer);
    EXPECT_STREQ(c.readBack, buffer);
    // The bytes alone could be right while the field still showed more than it gives back. Turning
    // them into text again and comparing it with the widget rules that out.
    EXPECT_EQ(pmTextFromBytes(c.readBack), edit->text()) << "shown as read back";
    if (c.cursorAfter >= 0) {
      EXPECT_EQ(c.cursorAfter, edit->cursorPosition());
    }
    WinDestroyWindow(frame);
  }
}

// A long initial text shows from its start, also once its limit is set.
TEST_F(WindowTest, SettingTheTextLimitKeepsTheCursorAtTheStart) {
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  const HWND field =
      control(client, WC_ENTRYFIELD, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", ES_MARGIN, 102);
  // The text is 32 bytes long, far below the limit of 127, so nothing is cut and the cursor alone
  // is at stake. QLineEdit's setText would leave it at the end.
  WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(127), MPVOID);
  EXPECT_EQ(static_cast<QLineEdit *>(pmWidgetOf(field))->cursorPosition(), 0);
}

// The windows set the focus in WM_CREATE, before their frame is shown.
TEST_F(WindowTest, FocusSetBeforeShowingTakesEffectWhenShown) {
  HWND field = NULLHANDLE;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CREATE) {
      control(hwnd, WC_ENTRYFIELD, "", ES_MARGIN, 111);
      // The focus goes to the second field made. A frame that simply gave it to its first control
      // when shown would fail here.
      field = control(hwnd, WC_ENTRYFIELD, "", ES_MARGIN, 112);
      WinSetFocus(HWND_DESKTOP, field);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  EXPECT_EQ(gui::focusWindow(), field);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
}

// With no child focused, an activated frame's client hears WM_SETFOCUS and passes it on.
TEST_F(WindowTest, AnActivatedClientPassesTheFocusOnFromWmSetFocus) {
  HWND button = NULLHANDLE;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CREATE) button = control(hwnd, WC_BUTTON, "OK", BS_DEFAULT, 1);
    // The low half of mp2 is nonzero when the window gains the focus. Handing it on makes the
    // client lose it again, which brings a second WM_SETFOCUS with zero; the handler must not
    // react to that one.
    if (msg == WM_SETFOCUS && SHORT1FROMMP(mp2) != FALSE) WinSetFocus(HWND_DESKTOP, button);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  HWND client;
  const HWND frame = createFrame(&client);
  showFrame(frame);
  EXPECT_EQ(gui::focusWindow(), button);
  const std::vector<gui::LoggedMessage> focus = messageLog().of(WM_SETFOCUS);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(SHORT1FROMMP(focus[0].mp2), TRUE);
  EXPECT_EQ(SHORT1FROMMP(focus[1].mp2), FALSE);
}

// Whichever control the windows give the focus shows that it has it, as in any program of
// the desktop, so that Enter on Cancel is no surprise: its look with the focus differs from
// its look without.
TEST_F(WindowTest, AControlGivenTheFocusShowsIt) {
  HWND client;
  const HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_DLGBORDER);
  const HWND ok = control(client, WC_BUTTON, "OK", BS_DEFAULT, 1);
  const HWND cancel = control(client, WC_BUTTON, "Cancel", 0, 2);
  const HWND list = control(client, WC_LISTBOX, "", 0, 3);
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("alpha"));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  // OK ends at 100, so Cancel at 110 is clear of it, and the list starts at 30, above the buttons
  // with their height of 22. Left where they were made, the three would lie on top of each other.
  WinSetWindowPos(cancel, HWND_TOP, 110, 0, 100, 22, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(list, HWND_TOP, 0, 30, 210, 60, SWP_MOVE | SWP_SIZE);
  showFrame(frame, 100, 100, 280, 160);
  struct Case {
    const char *name;
    HWND window, other;
  };
  const Case cases[] = {
      {"default button", ok, cancel}, {"button", cancel, ok}, {"list box", list, ok}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WinSetFocus(HWND_DESKTOP, c.other);
    ASSERT_EQ(gui::focusWindow(), c.other);
    // The focus is on the other control for this picture. Both pictures are of the same widget
    // with the same content, so a difference between them comes from the focus.
    const QImage without = pmWidgetOf(c.window)->grab().toImage();
    WinSetFocus(HWND_DESKTOP, c.window);
    ASSERT_EQ(gui::focusWindow(), c.window);
    EXPECT_NE(pmWidgetOf(c.window)->grab().toImage(), without);
  }
}

// The modal runner's ending: an owned frame goes, the owner is made active again and its
// focus is where it was.
TEST_F(WindowTest, ReactivatingAFrameGivesTheFocusBackWhereItWas) {
  HWND mainClient;
  const HWND mainFrame = createFrame(&mainClient);
  const HWND list = control(mainClient, WC_LISTBOX, "", 0, 20);
  // This field gives the focus somewhere else to go, so finding it on the list at the end means
  // that it was remembered.
  control(mainClient, WC_ENTRYFIELD, "", ES_MARGIN, 21);
  WinSetFocus(HWND_DESKTOP, list);
  showFrame(mainFrame);
  ASSERT_EQ(gui::focusWindow(), list);

  HWND modalClient;
  const HWND modal = createFrame(&modalClient, FCF_TITLEBAR | FCF_DLGBORDER);
  const HWND ok = control(modalClient, WC_BUTTON, "OK", 0, 1);
  WinSetFocus(HWND_DESKTOP, ok);
  // Setting the owner makes the owner's widget the Qt parent. The frame must still be a window of
  // its own afterwards and not become a child drawn inside the owner.
  WinSetOwner(modal, mainFrame);
  EXPECT_EQ(WinQueryWindow(modal, QW_OWNER), mainFrame);
  EXPECT_EQ(pmWidgetOf(modal)->parentWidget(), pmWidgetOf(mainFrame));  // transient for its owner
  EXPECT_TRUE(pmWidgetOf(modal)->isWindow());
  showFrame(modal, 120, 145, 280, 160);
  WinEnableWindow(mainFrame, FALSE);
  EXPECT_EQ(gui::focusWindow(), ok);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), modal);

  // The owner is enabled before the owned frame goes. A disabled widget cannot hold the focus in
  // Qt, so the list could not take it back otherwise.
  WinEnableWindow(mainFrame, TRUE);
  WinDestroyWindow(modal);
  WinSetActiveWindow(HWND_DESKTOP, mainFrame);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), mainFrame);
  EXPECT_EQ(gui::focusWindow(), list);
  EXPECT_TRUE(WinIsWindowEnabled(mainFrame));
}

// The wait pointer shows at once, with no event processed, so no queued message runs in
// the middle of a key derivation.
TEST_F(WindowTest, TheWaitPointerIsSetAndPutBack) {
  HWND client;
  createFrame(&client);
  const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  EXPECT_NE(wait, NULLHANDLE);
  EXPECT_NE(wait, arrow);
  const HPOINTER before = WinQueryPointer(HWND_DESKTOP);
  EXPECT_EQ(before, arrow);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // This message waits on the queue while the pointer is changed. If WinSetPointer processed
  // events it could be dispatched and would appear in the log, which must still be empty
  // afterwards.
  WinPostMsg(client, WM_USER, MPVOID, MPVOID);
  messageLog().clear();
  EXPECT_EQ(WinSetPointer(HWND_DESKTOP, wait), TRUE);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
  EXPECT_TRUE(messageLog().entries.empty());

  // Qt keeps override cursors on a stack. Putting the arrow back has to take the wait cursor off
  // and not lay another over it, which is why no override may be left.
  EXPECT_EQ(WinSetPointer(HWND_DESKTOP, before), TRUE);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
}

// The copy of the code window, step by step.
TEST_F(WindowTest, TextHandedToTheClipboardIsOnTheSystemClipboard) {
  QGuiApplication::clipboard()->setText(QStringLiteral("old"));
  const char code[] = "12345678";
  PVOID block = nullptr;
  ASSERT_EQ(DosAllocSharedMem(&block, nullptr, sizeof code,
                              PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE),
            NO_ERROR);
  std::memcpy(block, code, sizeof code);
  ASSERT_EQ(WinOpenClipbrd(1), TRUE);
  EXPECT_EQ(WinEmptyClipbrd(1), TRUE);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  // The address travels as a ULONG, so the block must lie where its address fits into one;
  // otherwise the cast would cut it and the clipboard would get a wrong pointer.
  EXPECT_EQ(WinSetClipbrdData(1, static_cast<ULONG>(reinterpret_cast<uintptr_t>(block)), CF_TEXT,
                              CFI_POINTER),
            TRUE);
  EXPECT_EQ(WinCloseClipbrd(1), TRUE);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12345678"));
  EXPECT_NE(DosFreeMem(block), NO_ERROR);  // the clipboard took the block

  WinOpenClipbrd(1);
  // The pointer leads to memory that the clipboard owns. It is read before the clipboard is closed
  // and is not freed here.
  const auto *read =
      reinterpret_cast<const char *>(static_cast<uintptr_t>(WinQueryClipbrdData(1, CF_TEXT)));
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read, code);
  WinCloseClipbrd(1);
}

// A text handed over as a block, secret or not.
BOOL handOver(const char *text, ULONG formatInfo) {
  PVOID block = nullptr;
  if (DosAllocSharedMem(&block, nullptr, ULONG(strlen(text) + 1),
                        PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE) != NO_ERROR)
    return FALSE;
  std::memcpy(block, text, strlen(text) + 1);
  // Unlike the test above, this does not empty the clipboard first. The tests that call it twice
  // rely on the new text replacing the old one.
  WinOpenClipbrd(1);
  const BOOL handed =
      WinSetClipbrdData(1, static_cast<ULONG>(reinterpret_cast<uintptr_t>(block)), CF_TEXT, formatInfo);
  WinCloseClipbrd(1);
  // Ownership passes to the clipboard just when the call succeeds. After a refusal the block still
  // belongs to this function, which has to free it.
  if (!handed) DosFreeMem(block);
  return handed;
}

std::string readBack() {
  WinOpenClipbrd(1);
  const auto *read =
      reinterpret_cast<const char *>(static_cast<uintptr_t>(WinQueryClipbrdData(1, CF_TEXT)));
  // The text is copied before the clipboard is closed, as the block is not ours. A clipboard
  // without text and one with an empty text both give an empty string.
  const std::string text = read != nullptr ? read : "";
  WinCloseClipbrd(1);
  return text;
}

// The layer's own text comes back as its bytes, even those that are no UTF-8; a secret alone
// carries the hint, and only the very copy the layer set is taken off again: the same text
// copied by another program stays.
TEST_F(WindowTest, ASecretOnTheClipboardIsMarkedAndTakenOffOnlyWhileItIsOurs) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  ASSERT_EQ(TRUE, handOver("caf\xE9", CFI_POINTER));
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("caf\xC3\xA9"));
  // Other programs see one letter, but the layer gives back the single byte E9 it was handed, not
  // the two bytes of its UTF-8 form.
  EXPECT_EQ(readBack(), "caf\xE9");
  EXPECT_FALSE(clipboard->mimeData()->hasFormat("x-kde-passwordManagerHint"));
  EXPECT_EQ(FALSE, pmClearClipboardSecret(1)) << "no secret of ours";
  EXPECT_EQ(clipboard->text(), QString::fromUtf8("caf\xC3\xA9"));

  ASSERT_EQ(TRUE, handOver("12345678", CFI_POINTER | CFI_SECRET));
  EXPECT_EQ(clipboard->mimeData()->data("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(readBack(), "12345678");
  EXPECT_EQ(TRUE, pmClearClipboardSecret(1));
  EXPECT_TRUE(clipboard->text().isEmpty());

  ASSERT_EQ(TRUE, handOver("12345678", CFI_POINTER | CFI_SECRET));
  // Setting the text through Qt stands in for a copy made by another program. The characters equal
  // the secret's, so comparing texts could not tell the two apart; the clearing must go by whose
  // copy it is.
  clipboard->setText(QStringLiteral("12345678"));
  EXPECT_EQ(FALSE, pmClearClipboardSecret(1));
  EXPECT_EQ(clipboard->text(), QStringLiteral("12345678"));
  EXPECT_EQ(readBack(), "12345678");
}

TEST_F(WindowTest, ARefusedHandOverLeavesTheBlockToTheCaller) {
  QGuiApplication::clipboard()->setText(QStringLiteral("old"));
  PVOID block = nullptr;
  ASSERT_EQ(DosAllocSharedMem(&block, nullptr, 4, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_GIVEABLE),
            NO_ERROR);
  std::memcpy(block, "123", 4);
  const ULONG data = static_cast<ULONG>(reinterpret_cast<uintptr_t>(block));
  EXPECT_EQ(WinSetClipbrdData(1, data, CF_TEXT, CFI_POINTER), FALSE);  // clipboard not open
  WinOpenClipbrd(1);
  EXPECT_EQ(WinSetClipbrdData(1, data, CF_TEXT + 1, CFI_POINTER), FALSE);
  WinCloseClipbrd(1);
  // That freeing succeeds shows that neither refusal took the block. After an accepted hand-over
  // the same call fails, as the test of the copy shows.
  EXPECT_EQ(DosFreeMem(block), NO_ERROR);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
}

TEST_F(WindowTest, ADisplayIsAvailableWhenAPlatformOrDisplayIsNamed) {
  const char *names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  std::string saved[3];
  bool was[3];
  for (int i = 0; i < 3; ++i) {
    // An unset variable and an empty one would both be saved as an empty string, so was keeps them
    // apart. The value is copied before unsetenv, which may make the pointer from getenv invalid.
    was[i] = std::getenv(names[i]) != nullptr;
    if (was[i]) saved[i] = std::getenv(names[i]);
    unsetenv(names[i]);
  }
  EXPECT_EQ(pmDisplayAvailable(), FALSE);
  // A variable that is set but empty names no display. In the first round of the loop below,
  // DISPLAY is still empty like this, so it adds nothing to the result for QT_QPA_PLATFORM.
  setenv("DISPLAY", "", 1);
  EXPECT_EQ(pmDisplayAvailable(), FALSE);
  for (const char *name : names) {
    SCOPED_TRACE(name);
    setenv(name, ":99", 1);
    EXPECT_EQ(pmDisplayAvailable(), TRUE);
    unsetenv(name);
  }
  // The environment belongs to the whole process, so later tests would see what is left here. The
  // checks above use EXPECT, since a failing ASSERT would return before this loop. Variables that
  // were unset need nothing, as they have all been unset by now.
  for (int i = 0; i < 3; ++i) {
    if (was[i]) setenv(names[i], saved[i].c_str(), 1);
  }
}

}  // namespace
