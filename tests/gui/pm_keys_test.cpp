// Keys and clicks through Qt into the controls: which keys a control keeps, which reach its
// owner as WM_CHAR, the list box's LN_ENTER, subclassing, and a disabled frame.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <string>

namespace {

using gui::messageLog;

// SetUp gives these ids to the controls and finds the controls again by them. They come back in
// the low half of mp1 in WM_CONTROL and WM_COMMAND, which is how the tests tell the senders apart.
constexpr ULONG listId = 20;
constexpr ULONG fieldId = 101;
constexpr ULONG buttonId = 1;

// A style under which a single click activates a list item; LN_ENTER must not follow it.
class SingleClickStyle : public QProxyStyle {
 public:
  // Only the one hint is changed. The rest go to the base class, so the list otherwise looks and
  // behaves as before.
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *returnData) const override {
    if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Each test presses keys or clicks through Qt at one control, then reads from the message log what
// reached the client, the owner of all three controls. The client's procedure is the log's
// behaviour hook, so a test can swap it to answer differently. The helpers count only what arrived
// at the client.
class KeysTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    // The client makes a list box, an entry field and a button, and takes every key.
    messageLog().behaviour = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      // The controls are made while createFrame is still running, so their handles are fetched by
      // id after it returns.
      if (msg == WM_CREATE) {
        const HWND list = WinCreateWindow(hwnd, WC_LISTBOX, "", WS_VISIBLE, 10, 100, 200, 100, hwnd,
                                          HWND_TOP, listId, nullptr, nullptr);
        for (const char *name : {"alpha", "beta", "gamma"})
          WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(name));
        WinCreateWindow(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 10, 60, 200, 22, hwnd,
                        HWND_TOP, fieldId, nullptr, nullptr);
        WinCreateWindow(hwnd, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFAULT, 10, 10, 80, 28, hwnd,
                        HWND_TOP, buttonId, nullptr, nullptr);
        return nullptr;
      }
      // TRUE tells the control that its owner took the key. A list box then leaves its own
      // first-letter jump undone.
      if (msg == WM_CHAR) return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
    list = WinWindowFromID(client, listId);
    field = WinWindowFromID(client, fieldId);
    button = WinWindowFromID(client, buttonId);
    showFrame(frame);
    // Tests of moving keys count from a known place, alpha at index 0.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  }

  // Gives a control the focus and forgets what the log held.
  void focus(HWND hwnd) {
    WinSetFocus(HWND_DESKTOP, hwnd);
    ASSERT_EQ(gui::focusWindow(), hwnd);
    // Cleared only after the focus has moved, so that messages caused by the move itself are not
    // counted as the test's.
    messageLog().clear();
  }

  std::vector<gui::LoggedMessage> charsAtClient() const {
    std::vector<gui::LoggedMessage> result;
    for (const gui::LoggedMessage &m : messageLog().of(WM_CHAR)) {
      if (m.hwnd == client) result.push_back(m);
    }
    return result;
  }

  int entersAtClient() const {
    int enters = 0;
    for (const gui::LoggedMessage &m : messageLog().of(WM_CONTROL)) {
      // WM_CONTROL packs the control's id in the low half of mp1 and the notification code in the
      // high half, with the control's handle in mp2. All three must fit for the message to count
      // as an Enter from this list.
      const bool enter = SHORT1FROMMP(m.mp1) == listId && SHORT2FROMMP(m.mp1) == LN_ENTER;
      if (m.hwnd == client && enter && HWNDFROMMP(m.mp2) == list) ++enters;
    }
    return enters;
  }

  QString fieldText() const { return static_cast<QLineEdit *>(pmWidgetOf(field))->text(); }

  LONG selection() const {
    // The cast to SHORT keeps the sign: an answer of 0xFFFF, no item selected, reads as -1 and not
    // as 65535.
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
  }

  HWND frame = NULLHANDLE, client = NULLHANDLE, list = NULLHANDLE, field = NULLHANDLE,
       button = NULLHANDLE;
};

struct ForwardedKey {
  const char *name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  USHORT vk;
  USHORT shiftState;  // KC_SHIFT, KC_CTRL, KC_ALT expected in the flags
};

// The main Enter key and the keypad's have different codes, VK_NEWLINE and VK_ENTER. Shift+Tab
// stays VK_TAB with KC_SHIFT when Qt reports Key_Tab, and becomes VK_BACKTAB when Qt reports
// Key_Backtab.
const ForwardedKey forwardedKeys[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, VK_TAB, 0},
    {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, VK_TAB, KC_SHIFT},
    {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, VK_BACKTAB, KC_SHIFT},
    {"Enter", Qt::Key_Return, Qt::NoModifier, VK_NEWLINE, 0},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, VK_ENTER, 0},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, VK_ESC, 0},
    {"Ins", Qt::Key_Insert, Qt::NoModifier, VK_INSERT, 0},
    {"Del", Qt::Key_Delete, Qt::NoModifier, VK_DELETE, 0},
    {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier, VK_DELETE, KC_SHIFT},
    {"F2", Qt::Key_F2, Qt::NoModifier, VK_F2, 0},
    {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, VK_F2, KC_CTRL},
    {"F5", Qt::Key_F5, Qt::NoModifier, VK_F5, 0},
    {"F1", Qt::Key_F1, Qt::NoModifier, VK_F1, 0},
};

// Keys a control does not use reach its owner, whichever control has the focus, and the
// focus stays where it was: Qt's Tab chain takes nothing.
TEST_F(KeysTest, KeysTheControlDoesNotUseReachTheOwnerAsWmChar) {
  struct Control {
    const char *name;
    HWND hwnd;
  };
  // Thirteen keys in three controls make 39 pairs. The two Enter keys in the list and the two
  // Delete rows in the field are skipped, which leaves 35.
  const Control controls[] = {{"list box", list}, {"entry field", field}, {"button", button}};
  for (const Control &control : controls) {
    for (const ForwardedKey &k : forwardedKeys) {
      const bool enterInList = control.hwnd == list && (k.vk == VK_NEWLINE || k.vk == VK_ENTER);
      const bool deleteInField = control.hwnd == field && k.vk == VK_DELETE;
      if (enterInList || deleteInField) continue;  // tested below
      SCOPED_TRACE(std::string(k.name) + " in the " + control.name);
      focus(control.hwnd);
      gui::press(k.key, k.modifiers);
      const std::vector<gui::LoggedMessage> chars = charsAtClient();
      // Exactly one message per press: a second one, say for the key's release, fails here.
      ASSERT_EQ(chars.size(), 1u);
      const USHORT flags = SHORT1FROMMP(chars[0].mp1);
      EXPECT_TRUE(flags & KC_VIRTUALKEY);
      EXPECT_FALSE(flags & KC_KEYUP);
      // The mask drops flags such as KC_VIRTUALKEY, so only the modifiers are compared. Shift+Del
      // must leave KC_SHIFT alone, and F5 must leave 0.
      EXPECT_EQ(flags & (KC_SHIFT | KC_CTRL | KC_ALT), k.shiftState);
      EXPECT_EQ(SHORT2FROMMP(chars[0].mp2), k.vk);
      EXPECT_EQ(gui::focusWindow(), control.hwnd);
      EXPECT_EQ(entersAtClient(), 0);
    }
  }
}

TEST_F(KeysTest, TheClientItselfGetsItsKeysWhenItHasTheFocus) {
  focus(client);
  gui::press(Qt::Key_Tab);
  gui::press(Qt::Key_A);
  const std::vector<gui::LoggedMessage> chars = charsAtClient();
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(SHORT2FROMMP(chars[0].mp2), VK_TAB);
  // A letter carries KC_CHAR without KC_VIRTUALKEY and has its character in the low half of mp2.
  // Tab above is read from the high half, where virtual key codes are.
  EXPECT_EQ(SHORT1FROMMP(chars[1].mp1) & (KC_CHAR | KC_VIRTUALKEY), KC_CHAR);
  EXPECT_EQ(SHORT1FROMMP(chars[1].mp2), 'a');
  EXPECT_EQ(gui::focusWindow(), client);
}

TEST_F(KeysTest, AButtonPassesOnCharactersAndClicksOnSpace) {
  focus(button);
  gui::press(Qt::Key_X);
  const std::vector<gui::LoggedMessage> chars = charsAtClient();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(chars[0].mp1) & KC_CHAR, KC_CHAR);
  EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), 'x');

  messageLog().clear();
  gui::press(Qt::Key_Space);
  // The button posts WM_COMMAND, so the queue must run before the log can show it. The space
  // itself must not reach the client as WM_CHAR.
  gui::dispatchQueued();
  EXPECT_TRUE(charsAtClient().empty());
  const std::vector<gui::LoggedMessage> commands = messageLog().of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), buttonId);
  EXPECT_EQ(SHORT1FROMMP(commands[0].mp2), CMDSRC_PUSHBUTTON);
}

TEST_F(KeysTest, AClickOnAButtonPostsWmCommandToItsOwner) {
  messageLog().clear();
  gui::click(button);
  gui::dispatchQueued();
  const std::vector<gui::LoggedMessage> commands = messageLog().of(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(commands[0].mp1), buttonId);
}

TEST_F(KeysTest, AnEntryFieldKeepsTypingAndEditingKeys) {
  focus(field);
  gui::type("abc d");
  EXPECT_EQ(fieldText(), QStringLiteral("abc d"));
  gui::press(Qt::Key_Home);
  gui::press(Qt::Key_Delete);
  EXPECT_EQ(fieldText(), QStringLiteral("bc d"));
  // From "bc d", End and Backspace leave "bc ". Left steps back over the space, so the next
  // Backspace takes the c and leaves "b ".
  gui::press(Qt::Key_End);
  gui::press(Qt::Key_Backspace);
  gui::press(Qt::Key_Left);
  gui::press(Qt::Key_Backspace);
  EXPECT_EQ(fieldText(), QStringLiteral("b "));
  EXPECT_TRUE(charsAtClient().empty());
}

TEST_F(KeysTest, AListBoxKeepsItsMovingKeys) {
  focus(list);
  struct Move {
    Qt::Key key;
    LONG selected;
  };
  // Each move starts where the one before it ended, so the order matters: 0 to 1, to 2, back to 1,
  // then to 0.
  const Move moves[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 2}, {Qt::Key_Up, 1}, {Qt::Key_Home, 0}};
  for (const Move &m : moves) {
    gui::press(m.key);
    EXPECT_EQ(selection(), m.selected);
  }
  EXPECT_TRUE(charsAtClient().empty());
  EXPECT_EQ(entersAtClient(), 0);
}

// What is typed into a list goes to its owner first (a filter there); only a character the
// owner answers FALSE to is the list's own, for its first-letter jump.
TEST_F(KeysTest, AListBoxOffersTypedCharactersToItsOwnerFirst) {
  static bool ownerTakes;
  // The handler from SetUp still serves every message but WM_CHAR, and is put back at the end.
  const auto keep = messageLog().behaviour;
  messageLog().behaviour = [keep](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CHAR)
      return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(ownerTakes ? TRUE : FALSE));
    return keep(hwnd, msg, mp1, mp2);
  };
  // The owner is offered the character in every case, so the count of WM_CHAR doesn't show who
  // used it. The selection does: a taken "g" leaves alpha at 0, while one left to the list jumps
  // to gamma at 2.
  const struct {
    bool ownerTakes;
    const char *typed;
    size_t chars;   // WM_CHAR at the client
    LONG selected;  // from alpha
  } cases[] = {
      {true, "g", 1, 0},
      {true, "G ", 2, 0},
      {false, "g", 1, 2},  // one only: the list's search runs on what it was typed just before
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.ownerTakes ? " taken" : " left"));
    ownerTakes = c.ownerTakes;
    // Back to alpha for each case, so that a jump in one can't pass for the result of the next.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    focus(list);
    gui::type(QString::fromLatin1(c.typed));
    const std::vector<gui::LoggedMessage> chars = charsAtClient();
    ASSERT_EQ(chars.size(), c.chars);
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), USHORT(c.typed[0]));
    EXPECT_EQ(selection(), c.selected);
  }
  messageLog().behaviour = keep;
}

TEST_F(KeysTest, TheListBoxReportsEnterOnEnterAndDoubleClickOnly) {
  // Under this style Qt activates an item on a single click too. A list box that sent LN_ENTER on
  // every activation would fail the single click case below.
  pmWidgetOf(list)->setStyle(new SingleClickStyle);
  struct Case {
    const char *name;
    std::function<void()> act;
    int enters;
  };
  const Case cases[] = {
      {"Enter", [] { gui::press(Qt::Key_Return); }, 1},
      {"keypad Enter", [] { gui::pressKeypadEnter(); }, 1},
      {"double click", [this] { gui::doubleClickItem(list, 1); }, 1},
      {"single click", [this] { gui::clickItem(list, 2); }, 0},
      {"arrow", [] { gui::press(Qt::Key_Down); }, 0},
      {"selection by message",
       [this] { WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE)); }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // With item 0 selected, the arrow has an item to move down to and the selection by message is
    // a real change, so neither zero comes from nothing having happened.
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    focus(list);
    c.act();
    // Whatever is still queued is let through first, so a late LN_ENTER would show up in the cases
    // that expect none.
    gui::dispatchQueued();
    EXPECT_EQ(entersAtClient(), c.enters);
    EXPECT_TRUE(charsAtClient().empty());
  }
}

// The name field's kind of filter: a subclass procedure answering TRUE swallows the key;
// handing it to the former procedure gives it its normal course.
TEST_F(KeysTest, ASubclassProcedureSeesKeysFirst) {
  // Static because a window procedure is a plain function pointer: the lambda can convert to one
  // only if it captures nothing.
  static PFNWP former = nullptr;
  former = WinSubclassWindow(field, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    const USHORT flags = SHORT1FROMMP(mp1);
    // Only for a character message does the low half of mp2 hold what was typed, so virtual keys
    // are left out of the digit test. Of "a1b2 c" the 1 and the 2 are swallowed, and "ab c" stays.
    const bool character = msg == WM_CHAR && (flags & KC_CHAR) && !(flags & KC_VIRTUALKEY);
    if (character && SHORT1FROMMP(mp2) >= '0' && SHORT1FROMMP(mp2) <= '9')
      return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
    return former(hwnd, msg, mp1, mp2);
  });
  ASSERT_NE(former, nullptr);
  focus(field);
  gui::type("a1b2 c");
  EXPECT_EQ(fieldText(), QStringLiteral("ab c"));
  // Tab is no digit, so it goes through the former procedure and on to the owner as if the field
  // had no subclass.
  gui::press(Qt::Key_Tab);
  const std::vector<gui::LoggedMessage> chars = charsAtClient();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(SHORT2FROMMP(chars[0].mp2), VK_TAB);
}

// While a modal window runs, its owner refuses input but keeps its timers and painting.
TEST_F(KeysTest, ADisabledFrameRefusesKeysAndClicksButNotTimersOrPainting) {
  focus(list);
  EXPECT_EQ(WinEnableWindow(frame, FALSE), TRUE);
  EXPECT_EQ(WinIsWindowEnabled(frame), FALSE);
  WinStartTimer(1, client, 1, 10);

  gui::press(Qt::Key_F2);
  gui::press(Qt::Key_Return);
  gui::doubleClickItem(list, 1);
  gui::click(button);
  pmWidgetOf(frame)->close();
  // Two ticks show that the timer keeps running while the frame is disabled. The wait also
  // dispatches the queue, so a WM_COMMAND posted by the clicks above would be in the log before
  // the zero counts are checked.
  ASSERT_TRUE(gui::dispatchUntil([] { return messageLog().count(WM_TIMER) >= 2; }));
  // Grabbing renders the widget at once, so the WM_PAINT check need not wait for the desktop to
  // ask for a repaint.
  pmWidgetOf(client)->grab();
  EXPECT_TRUE(charsAtClient().empty());
  EXPECT_EQ(entersAtClient(), 0);
  EXPECT_EQ(messageLog().count(WM_COMMAND), 0);
  EXPECT_EQ(messageLog().count(WM_CLOSE), 0);
  EXPECT_GE(messageLog().count(WM_PAINT), 1);

  WinEnableWindow(frame, TRUE);
  messageLog().clear();
  // No new focus call comes first: once enabled, the frame must take keys again by itself.
  gui::press(Qt::Key_F2);
  EXPECT_EQ(charsAtClient().size(), 1u);
}

}  // namespace
