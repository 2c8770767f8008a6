// The entry editor, driven by key presses and clicks into its controls.
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

#include "commands/entry_commands.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "ui/entry_editor.h"

using namespace gui;

namespace {
// The title by which the tests find the editor. It is the same whether runEditor starts with an
// empty name or an existing one.
constexpr char newTitle[] = "New entry";
// The order matters: it is the order of the rows from top to bottom, the order of the Tab key and
// the order of the texts in FieldTexts. A field added or moved here must be moved in all of those
// as well.
constexpr ULONG fieldIds[6] = {nameFieldId,   secretFieldId,   algorithmFieldId,
                               digitsFieldId, intervalFieldId, counterFieldId};

// The messages are spelled out in full, so the text in the box has to match them to the last
// character.
constexpr char nameMissing[] = "Please enter a name.";
constexpr char nameInvalid[] =
    "A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.).";
constexpr char secretInvalid[] = "The secret is not valid base32 (letters A-Z and digits 2-7).";
// The window's words as they always were, though the field takes STEAM too.
constexpr char algorithmInvalid[] = "The algorithm must be SHA1, SHA256 or SHA512.";
constexpr char digitsInvalid[] = "The number of digits must be 6, 7 or 8.";
constexpr char intervalInvalid[] = "The interval must be 1 to 86400 seconds.";

// Empties the focused field and enters text: pasted into the name field, which would drop
// some typed characters, typed into the others.
void enter(ULONG id, const char *text) {
  // Acts on whatever has the focus, so the caller must have tabbed to the field first. The select
  // and delete are needed because some fields open with a text: without them "SHA256" would be
  // joined to the "SHA1" already there.
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_Delete);
  // Nothing to enter, so the field stays empty. This is how a case gets an empty algorithm
  // although the editor opens with SHA1.
  if (text[0] == '\0') return;
  // Pasting keeps a name such as "a:b" whole. Typed, it would arrive as "ab", and validation would
  // never see the colon.
  if (id == nameFieldId)
    paste(QString::fromUtf8(text));
  else
    type(QString::fromUtf8(text));
}

// The counter's text may be left out: empty, as a TOTP account has it.
struct FieldTexts {
  // In the order of fieldIds. A list with only five texts leaves the last pointer null, since C++
  // zeroes the elements of an aggregate that have no initialiser.
  const char *text[6];
  // Turns a left-out text into an empty string, because enter() reads the first character and
  // would otherwise follow a null pointer.
  const char *at(int i) const { return text[i] != nullptr ? text[i] : ""; }
};

// Brings each field to the given text through the keyboard and leaves the focus on the name field.
void fill(HWND editor, const FieldTexts &fields) {
  for (int i = 0; i < 6; i++) {
    tabTo(fieldIds[i], editor);
    enter(fieldIds[i], fields.at(i));
    // Confirms that nothing was dropped or cut off on the way in, so that a later failure speaks
    // of validation and not of the typing. ASSERT_EQ returns from fill() only; the calling steps
    // go on.
    ASSERT_EQ(fields.at(i), textOf(WinWindowFromID(editor, fieldIds[i])));
  }
  // With the focus back at the start, a focus found later on another field was put there by the
  // editor and is not left over from filling.
  tabTo(nameFieldId, editor);
}

// Passes validation as it stands. The sixth text is left out, so there is no counter and the
// account is a TOTP one.
const FieldTexts validFields = {{"work", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}};

// Runs the editor on the shared entryForm: runEditor prepares the form and opens the window, the
// steps work its controls and have to end by closing it, and the result is then read from
// entryForm, which outlives the window. Call closedAccepted only after runEditor has returned.
class EditorTest : public MainWindowTest {
 protected:
  // The editor as New opens it, or as Modify opens it when initialName is given.
  void runEditor(std::function<void(HWND editor)> steps, const char *initialName = "") {
    // The form is shared by all runs, and some tests open the editor many times in a loop. Without
    // this reset the accepted flag and texts of one run would carry over into the next.
    entryForm = EntryForm{};
    // The name goes into two members: nameText is what the field shows, initialName is what
    // validation compares it with. An existing name that is left alone, such as "my site:x", is
    // accepted although a new one like it would be refused.
    snprintf(entryForm.nameText, sizeof entryForm.nameText, "%s", initialName);
    snprintf(entryForm.initialName, sizeof entryForm.initialName, "%s", initialName);
    // The same starting values that the Insert key gives, as the first test checks. The secret and
    // the counter keep their reset state.
    snprintf(entryForm.algorithmText, sizeof entryForm.algorithmText, "SHA1");
    snprintf(entryForm.digitsText, sizeof entryForm.digitsText, "6");
    snprintf(entryForm.intervalText, sizeof entryForm.intervalText, "30");
    // The last argument opens the window and the steps before it run while it is up, so the order
    // in the call is not the order of events.
    whileWindowOpen(newTitle, steps, [] { runEntryEditor(client, true); });
  }

  // The editor has closed; whether it accepted the form.
  bool closedAccepted() {
    // An EXPECT, so the flag is still returned when the window is unexpectedly there.
    EXPECT_EQ(nullptr, visibleWindow(newTitle));
    return entryForm.accepted;
  }
};

// ---- Window, fields and layout -------------------------------------------------------

TEST_F(EditorTest, NewOpensTitledAndSizedWithTheFieldsAndButtonsLaidOut) {
  // Opens the editor with the Insert key in the main window and not through runEditor, so the
  // starting texts checked here come from the program and not from the fixture.
  whileWindowOpen(
      newTitle,
      [](HWND editor) {
        // Hides the main window's handle of the same name, which another test passes to
        // WinIsWindowEnabled.
        QWidget *frame = visibleWindow(newTitle);
        EXPECT_EQ(QSize(420, 270), frame->frameGeometry().size());
        const char *initial[6] = {"", "", "SHA1", "6", "30", ""};
        RECTL client{};
        WinQueryWindowRect(editor, &client);
        // A window's own rectangle starts at 0, 0 in Presentation Manager, so its right and top
        // edges are the width and height.
        const LONG w = client.xRight, h = client.yTop;
        for (int i = 0; i < 6; i++) {
          HWND field = WinWindowFromID(editor, fieldIds[i]);
          SCOPED_TRACE(fieldIds[i]);
          EXPECT_EQ(initial[i], textOf(field));
          // Here y counts upwards from the bottom edge. Row 0 has its lower edge at h - 34 and is
          // 22 high, so it ends 12 below the top; each further row lies 30 lower. The first two
          // fields are w - 145 wide from x = 135 and so stop 10 short of the right edge.
          expectAt(field, 135, h - 34 - 30 * i, i < 2 ? w - 145 : 100, 22);
          // The cast gives null for any other kind of widget, and the ASSERT then leaves the steps
          // before edit is used.
          auto *edit = qobject_cast<QLineEdit *>(pmWidgetOf(field));
          ASSERT_NE(nullptr, edit);
          EXPECT_EQ(QLineEdit::Normal, edit->echoMode());  // the secret too is shown in clear
        }
        HWND ok = WinWindowFromID(editor, DID_OK);
        HWND cancel = WinWindowFromID(editor, DID_CANCEL);
        // OK ends at w / 2 - 6 and Cancel starts at w / 2 + 6, so the pair is centred with a gap
        // of 12.
        expectAt(ok, w / 2 - 86, 10, 80, 28);
        expectAt(cancel, w / 2 + 6, 10, 80, 28);
        EXPECT_EQ("OK", textOf(ok));
        EXPECT_EQ("Cancel", textOf(cancel));
        EXPECT_TRUE(qobject_cast<QPushButton *>(pmWidgetOf(ok))->isDefault());
        EXPECT_EQ(nameFieldId, focusedId(editor));
        press(Qt::Key_Escape);
      },
      [] { press(Qt::Key_Insert); });
}

// Each label in black inside its rectangle left of its field, and nothing between the rows.
TEST_F(EditorTest, LabelsArePaintedBesideTheirFieldsOnPaleGrey) {
  whileWindowOpen(
      newTitle,
      [](HWND editor) {
        // Renders the widget itself into an image, with 0, 0 at the editor's top left corner.
        QImage image = pmWidgetOf(editor)->grab().toImage();
        const int h = image.height();
        // Counts a pixel as ink below a grey of 96. The background has to be above 150, so it
        // cannot be taken for ink.
        auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 96; };
        // A point in the corner, left of and above all label rectangles, which start at x = 10 and
        // y = 12.
        const QRgb background = image.pixel(3, 3);
        EXPECT_EQ(qRed(background), qGreen(background));
        EXPECT_EQ(qGreen(background), qBlue(background));
        EXPECT_GT(qGray(background), 150);
        EXPECT_LT(qGray(background), 250);  // pale grey, not white
        for (int row = 0; row < 6; row++) {
          SCOPED_TRACE(row);
          // Label rectangle rows in Qt's top-down terms: from 12 + 30 row to 34 + 30 row.
          int top = 12 + 30 * row, bottom = 34 + 30 * row;
          // Starting values that any ink replaces: 1000 lies beyond every scanned pixel, and a
          // lastY still at -1 means that none was found.
          int firstX = 1000, firstY = 1000, lastY = -1;
          for (int y = top; y < bottom; y++)
            for (int x = 10; x < 129; x++)
              if (dark(x, y)) {
                firstX = std::min(firstX, x);
                firstY = std::min(firstY, y);
                lastY = std::max(lastY, y);
              }
          // Must come before the two position checks, which would otherwise judge the starting
          // values.
          ASSERT_GE(lastY, 0) << "no label painted";
          EXPECT_LE(firstX, 14);                             // left-aligned
          // Compares the free rows above and below the ink. In row 0, ink from y = 17 to 28 leaves
          // 17 - 12 = 5 above and 33 - 28 = 5 below; a difference of up to 4 passes.
          EXPECT_NEAR(firstY - top, bottom - 1 - lastY, 4);  // centred vertically
          // The gap below the label holds no ink.
          for (int y = bottom; y < bottom + 8 && y < h; y++)
            for (int x = 0; x < 135; x++) ASSERT_FALSE(dark(x, y)) << x << "," << y;
        }
        press(Qt::Key_Escape);
      },
      [] { press(Qt::Key_Insert); });
}

// Neither typing nor pasting puts more than the limit into a field.
TEST_F(EditorTest, FieldsTakeNoMoreThanTheirLimitTypedOrPasted) {
  // Limits in characters. The 47 for the name is also the number in the text for
  // EntryFault::nameTooLong.
  const struct {
    ULONG id;
    int limit;
  } limits[] = {{nameFieldId, 47},  {secretFieldId, 127},  {algorithmFieldId, 11},
                {digitsFieldId, 7}, {intervalFieldId, 11}, {counterFieldId, 23}};
  runEditor([&limits](HWND editor) {
    for (const auto &field : limits) {
      SCOPED_TRACE(field.id);
      tabTo(field.id, editor);
      // Five characters too many: 52 sevens typed into the name field must leave 47. A digit
      // passes the name filter, so it is the limit alone that cuts the text.
      QString longText(field.limit + 5, QChar('7'));
      // Selects the text the field opened with, so that the first typed character replaces it.
      press(Qt::Key_A, Qt::ControlModifier);
      type(longText);
      EXPECT_EQ(std::string(size_t(field.limit), '7'), textOf(WinWindowFromID(editor, field.id)));
      press(Qt::Key_A, Qt::ControlModifier);
      press(Qt::Key_Delete);
      // Another character than the typed one, so leftovers of the typed text would show. The
      // digits field takes letters as well: what a field holds is judged only when the form is
      // validated.
      paste(QString(field.limit + 5, QChar('A')));
      EXPECT_EQ(std::string(size_t(field.limit), 'A'), textOf(WinWindowFromID(editor, field.id)));
    }
    press(Qt::Key_Escape);
  });
  EXPECT_FALSE(closedAccepted());
}

// ---- Focus and keys ------------------------------------------------------------------

TEST_F(EditorTest, TabCyclesThroughFieldsAndButtonsBothWays) {
  runEditor([](HWND editor) {
    // Starts after the name field, which has the focus on opening, and ends on it again, so the
    // step from Cancel back to the first field is covered too.
    const ULONG forwards[] = {secretFieldId,  algorithmFieldId, digitsFieldId, intervalFieldId,
                              counterFieldId, DID_OK,           DID_CANCEL,    nameFieldId};
    for (ULONG id : forwards) {
      press(Qt::Key_Tab);
      EXPECT_EQ(id, focusedId(editor));
    }
    // Going backwards is tried in three forms: Tab with Shift, Backtab with Shift and Backtab
    // alone. Each must move exactly one control back, the first of them from the name field round
    // to Cancel.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(DID_CANCEL, focusedId(editor));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(DID_OK, focusedId(editor));
    press(Qt::Key_Backtab);
    EXPECT_EQ(counterFieldId, focusedId(editor));
    press(Qt::Key_Escape);
  });
}

// Enter validates wherever the focus is, except on Cancel; Esc always cancels.
TEST_F(EditorTest, EnterAndEscapeFromEveryControl) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool acceptsOutsideCancel;
  } keys[] = {{Qt::Key_Return, Qt::NoModifier, true},
              {Qt::Key_Enter, Qt::KeypadModifier, true},
              {Qt::Key_Escape, Qt::NoModifier, false}};
  // Every pair gets an editor of its own, because each of these keys closes the window.
  for (const auto &key : keys)
    for (ULONG id : editorControlIds) {
      SCOPED_TRACE(testing::Message() << "key " << key.key << " on control " << id);
      runEditor([&key, id](HWND editor) {
        // With valid texts Enter can close the editor; a fault would bring up a message box and
        // keep it open.
        fill(editor, validFields);
        tabTo(id, editor);
        press(key.key, key.modifiers);
      });
      // Return on Cancel gives true && false, so the form must not be accepted; Return on any
      // other control gives true. Escape gives false everywhere.
      EXPECT_EQ(key.acceptsOutsideCancel && id != DID_CANCEL, closedAccepted());
    }
}

// Three runs that end by OK, by Cancel and by closing the frame. Only the first may leave the form
// accepted.
TEST_F(EditorTest, ButtonsAndClosingTheWindow) {
  runEditor([](HWND editor) {
    fill(editor, validFields);
    QTest::mouseClick(pmWidgetOf(WinWindowFromID(editor, DID_OK)), Qt::LeftButton);
  });
  EXPECT_TRUE(closedAccepted());
  EXPECT_STREQ("work", entryForm.nameText);

  runEditor([](HWND editor) {
    fill(editor, validFields);
    QTest::mouseClick(pmWidgetOf(WinWindowFromID(editor, DID_CANCEL)), Qt::LeftButton);
  });
  EXPECT_FALSE(closedAccepted());

  // Closing the editor's frame cancels it and nothing else: the program goes on.
  runEditor([](HWND editor) {
    fill(editor, validFields);
    visibleWindow(newTitle)->close();
  });
  EXPECT_FALSE(closedAccepted());
  // The main window must take input again once the editor has gone.
  EXPECT_TRUE(WinIsWindowEnabled(frame));
  // No quit was queued before this message.
  QMSG message{};
  // WinGetMsg waits while the queue is empty, so a harmless message is posted for it to find. It
  // returns FALSE for WM_QUIT, so a quit queued earlier would fail the next check.
  WinPostMsg(client, WM_NULL, MPVOID, MPVOID);
  EXPECT_TRUE(WinGetMsg(WinQueryAnchorBlock(client), &message, NULLHANDLE, 0, 0));
  EXPECT_EQ(WM_NULL, message.msg);
}

// ---- The name field's filter ---------------------------------------------------------

TEST_F(EditorTest, NameFieldDropsTypedNonNameCharactersButNotPastedOnes) {
  runEditor([](HWND editor) {
    HWND name = WinWindowFromID(editor, nameFieldId);
    // Each character must leave the field empty, so the next one starts from an empty field
    // without any clearing.
    for (const char *typed : {":", ";", " ", "#"}) {
      type(typed);
      EXPECT_EQ("", textOf(name)) << typed;
    }
    // Keys of a keyboard layout with letters beyond A to Z.
    const struct {
      Qt::Key key;
      const char *text;
    } foreign[] = {
        {Qt::Key_Eacute, "\xC3\xA9"}, {Qt::Key(0x141), "\xC5\x81"}, {Qt::Key_Agrave, "\xC3\xA0"}};
    for (const auto &key : foreign) {
      // Sends the key together with the text it produces, as a keyboard layout would. Qt numbers
      // such letter keys by the Unicode value of the capital, hence the cast from 0x141, which has
      // no named constant.
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key.key,
                          QString::fromUtf8(key.text), Qt::NoModifier);
      EXPECT_EQ("", textOf(name)) << key.text;
    }
    type("Ab9_-.");
    EXPECT_EQ("Ab9_-.", textOf(name));
    press(Qt::Key_Home);  // keys with a virtual-key code pass
    // Lands in front of the other letters only if Home really moved the cursor.
    type("x");
    EXPECT_EQ("xAb9_-.", textOf(name));
    press(Qt::Key_End);
    // The blank and the colon both stay, although typing either of them was refused above.
    paste(" a:b");
    EXPECT_EQ("xAb9_-. a:b", textOf(name));

    // Validation looks at the pasted name again.
    BoxSeen box;
    // Set up before the Return that brings up the box, so the answer is ready when it appears.
    answerBoxes(QMessageBox::Ok, &box);
    tabTo(secretFieldId, editor);
    // A valid secret, which leaves the pasted name as the only fault.
    type("JBSWY3DPEHPK3PXP");
    press(Qt::Key_Return);
    EXPECT_EQ(1, box.count);
    EXPECT_EQ(nameInvalid, box.text);
    // The focus may move only after further events have been handled, so this waits for it and
    // does not look just once.
    EXPECT_TRUE(waitFor([editor] { return focusedId(editor) == nameFieldId; }));
    EXPECT_EQ("xAb9_-. a:b", textOf(name));
    press(Qt::Key_Escape);
  });
  EXPECT_FALSE(closedAccepted());
}

// ---- Validation ----------------------------------------------------------------------

struct ValidationCase {
  const char *what;
  // The name the editor opens with, empty for a new entry. It matters only to the name check,
  // since fill() overwrites the field itself.
  const char *initialName;
  FieldTexts fields;
  const char *message = nullptr;  // nullptr: accepted
  ULONG focus = 0;                // the field at fault
  const char *name = nullptr;     // when accepted: the texts the entry line is built from
  const char *secret = nullptr;
  // Empty for SHA1, 6 and 30, whether written out or left blank. Other values are written in full,
  // as in "SHA1,7,30".
  const char *options = nullptr;
};

// A base32 character carries 5 bits, so 103 of them hold 515: 64 bytes and 3 bits over. These
// strings must stay above validationCases, which takes their c_str() pointers while it is being
// initialised.
const std::string secret64 = std::string(103, '7');  // 64 bytes of 0xFF
// The first 102 characters hold 510 of the 512 bits. The last one holds the remaining two ones and
// three zero bits, 11000 or 24, which is Y when A is 0.
const std::string secret64Canonical = std::string(102, '7') + "Y";
// 104 characters are 520 bits, exactly 65 bytes and so one more than is accepted.
const std::string secret65 = std::string(104, 'A');

// Forms with several faults pin down the order of the checks: name, secret, algorithm, digits,
// then interval or counter. Accepted numbers are rewritten plainly, so "08" and "060" become 8 and
// 60. A shown name is exempt only if trimming leaves it unchanged: " a b" becomes "a b", differs
// from the shown name and is refused. A STEAM interval of 60 sends the focus to the digits field,
// as a wrong number of digits does.
const ValidationCase validationCases[] = {
    {"empty name, all else wrong too", "", {{"", "", "MD5", "5", "0"}}, nameMissing, nameFieldId},
    {"blank name", "", {{"   ", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}}, nameMissing, nameFieldId},
    {"inner blank", "", {{"a b", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}}, nameInvalid, nameFieldId},
    {"colon", "", {{"a:b", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}}, nameInvalid, nameFieldId},
    {"non-ASCII",
     "",
     {{"caf\xC3\xA9", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}},
     nameInvalid,
     nameFieldId},
    {"changed name tested",
     "my site",
     {{"my site2", "JBSWY3DPEHPK3PXP", "", "", ""}},
     nameInvalid,
     nameFieldId},
    {"shown name untested",
     "my site:x",
     {{"my site:x", "JBSWY3DPEHPK3PXP", "", "", ""}},
     nullptr,
     0,
     "my site:x",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"shown name with end blanks is trimmed, then tested",
     " lead",
     {{" lead", "JBSWY3DPEHPK3PXP", "", "", ""}},
     nullptr,
     0,
     "lead",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"trimmed shown name tested",
     " a b",
     {{" a b", "JBSWY3DPEHPK3PXP", "", "", ""}},
     nameInvalid,
     nameFieldId},
    {"name trimmed",
     "",
     {{"  work.site_1-X  ", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30"}},
     nullptr,
     0,
     "work.site_1-X",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"empty secret", "", {{"a", "", "SHA1", "6", "30"}}, secretInvalid, secretFieldId},
    {"one character", "", {{"a", "A", "SHA1", "6", "30"}}, secretInvalid, secretFieldId},
    {"outside the alphabet",
     "",
     {{"a", "JBSWY3DPEHPK3PX1", "SHA1", "6", "30"}},
     secretInvalid,
     secretFieldId},
    {"65 bytes", "", {{"a", secret65.c_str(), "SHA1", "6", "30"}}, secretInvalid, secretFieldId},
    {"64 bytes",
     "",
     {{"a", secret64.c_str(), "SHA1", "6", "30"}},
     nullptr,
     0,
     "a",
     secret64Canonical.c_str(),
     ""},
    {"lower case in groups",
     "",
     {{"a", "jbsw y3dp-ehpk 3pxp==", "SHA1", "6", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"secret before algorithm", "", {{"a", "A", "MD5", "5", "0"}}, secretInvalid, secretFieldId},
    {"sha256 with a blank",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "sha256 ", "6", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA256,6,30"},
    {"empty algorithm",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "", "6", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"MD5", "", {{"a", "JBSWY3DPEHPK3PXP", "MD5", "6", "30"}}, algorithmInvalid, algorithmFieldId},
    {"SHA-1",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA-1", "6", "30"}},
     algorithmInvalid,
     algorithmFieldId},
    {"algorithm before digits",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA3", "9", "0"}},
     algorithmInvalid,
     algorithmFieldId},
    {"digits +7",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "+7", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA1,7,30"},
    {"digits 8, blanks around",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", " 8 ", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA1,8,30"},
    {"digits 5", "", {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "5", "30"}}, digitsInvalid, digitsFieldId},
    {"digits 9", "", {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "9", "30"}}, digitsInvalid, digitsFieldId},
    {"digits 8x",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "8x", "30"}},
     digitsInvalid,
     digitsFieldId},
    {"digits before interval",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "x", "0"}},
     digitsInvalid,
     digitsFieldId},
    {"interval 0",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "0"}},
     intervalInvalid,
     intervalFieldId},
    {"interval 86401",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "86401"}},
     intervalInvalid,
     intervalFieldId},
    {"interval 30s",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30s"}},
     intervalInvalid,
     intervalFieldId},
    {"huge interval",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "99999999999"}},
     intervalInvalid,
     intervalFieldId},
    {"interval 86400",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "86400"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA1,6,86400"},
    {"empty digits and interval",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "sha1", "", ""}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     ""},
    {"all three",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "Sha512", "08", "060"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA512,8,60"},
    // Steam: digits and interval 5 and 30 or empty, no counter.
    {"steam",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "steam", "5", "30"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "STEAM"},
    {"steam, empty digits and interval",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "STEAM", "", ""}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "STEAM"},
    {"steam with 6 digits",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "STEAM", "6", "30"}},
     steamFixedText,
     digitsFieldId},
    {"steam every 60 s",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "STEAM", "5", "60"}},
     steamFixedText,
     digitsFieldId},
    {"steam with a counter",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "STEAM", "5", "30", "0"}},
     steamCounterText,
     counterFieldId},
    // A counter makes an HOTP account, whose interval is empty.
    {"counter",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "", " 5 "}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA1,6,,hotp=5"},
    {"largest counter",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "sha256", "8", "", "9223372036854775807"}},
     nullptr,
     0,
     "a",
     "JBSWY3DPEHPK3PXP",
     "SHA256,8,,hotp=9223372036854775807"},
    {"counter past 2^63 - 1",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "", "9223372036854775808"}},
     counterOutOfRangeText,
     counterFieldId},
    {"negative counter",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "", "-1"}},
     counterOutOfRangeText,
     counterFieldId},
    {"counter 5x",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "", "5x"}},
     counterOutOfRangeText,
     counterFieldId},
    {"counter and interval",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "6", "30", "5"}},
     counterIntervalText,
     intervalFieldId},
    {"digits before counter",
     "",
     {{"a", "JBSWY3DPEHPK3PXP", "SHA1", "9", "", "x"}},
     digitsInvalid,
     digitsFieldId},
};

TEST_F(EditorTest, ValidationReportsTheFirstFaultOrNormalisesTheForm) {
  for (const ValidationCase &c : validationCases) {
    SCOPED_TRACE(c.what);
    // New for each case, so that the count is that of this case alone.
    BoxSeen box;
    runEditor(
        [&c, &box](HWND editor) {
          fill(editor, c.fields);
          answerBoxes(QMessageBox::Ok, &box);
          press(Qt::Key_Return);
          // An accepted form has closed the editor, so its controls must not be touched any more.
          if (c.message == nullptr) return;
          // Still open, the focus on the faulty field, every field as it was typed.
          EXPECT_TRUE(windowUp(newTitle));
          // Before Return the focus was on the name field, so for the other fields this shows that
          // validation moved it.
          EXPECT_TRUE(waitFor([editor, &c] { return focusedId(editor) == c.focus; }));
          for (int i = 0; i < 6; i++)
            EXPECT_EQ(c.fields.at(i), textOf(WinWindowFromID(editor, fieldIds[i])));
          // The fault left the editor open, so the steps have to close it themselves.
          press(Qt::Key_Escape);
        },
        c.initialName);
    if (c.message != nullptr) {
      EXPECT_FALSE(closedAccepted());
      EXPECT_EQ(1, box.count);
      EXPECT_EQ(c.message, box.text);
      EXPECT_EQ("KAVRIN", box.title);
      EXPECT_EQ(QMessageBox::Critical, box.icon);
      EXPECT_EQ(QMessageBox::Ok, box.buttons);
    } else {
      EXPECT_TRUE(closedAccepted());
      EXPECT_EQ(0, box.count);
      // Compares the contents of the form's character arrays, which hold the normalised texts and
      // not what was typed.
      EXPECT_STREQ(c.name, entryForm.nameText);
      EXPECT_STREQ(c.secret, entryForm.secretText);
      EXPECT_STREQ(c.options, entryForm.optionsText);
    }
  }
}

// The window's words, and the field that takes the focus, for every fault of the entry rules.
TEST(EntryFaultTexts, EveryFaultHasTheWindowsTextAndField) {
  // Calls the text and field functions directly, without a window. This also covers nameTooLong,
  // which the validation cases do not raise: the name field takes no more than 47 characters, even
  // when they are pasted.
  const struct {
    EntryFault fault;
    const char *text;
    ULONG field;
  } cases[] = {
      {EntryFault::none, "", 0},
      {EntryFault::nameMissing, nameMissing, nameFieldId},
      {EntryFault::nameCharacter, nameInvalid, nameFieldId},
      {EntryFault::nameTooLong, "A name may hold at most 47 characters.", nameFieldId},
      {EntryFault::secretNotBase32, secretInvalid, secretFieldId},
      {EntryFault::algorithmUnknown, algorithmInvalid, algorithmFieldId},
      {EntryFault::digitsOutOfRange, digitsInvalid, digitsFieldId},
      {EntryFault::intervalOutOfRange, intervalInvalid, intervalFieldId},
      {EntryFault::steamFixed, steamFixedText, digitsFieldId},
      {EntryFault::counterOutOfRange, counterOutOfRangeText, counterFieldId},
      {EntryFault::steamCounter, steamCounterText, counterFieldId},
      {EntryFault::counterInterval, counterIntervalText, intervalFieldId},
  };
  // A fault added to the enumeration and its count without a row here stops the build. Only the
  // numbers are compared, so a row entered twice could stand in for one left out.
  static_assert(std::size(cases) == size_t(entryFaultCount), "every fault");
  for (const auto &c : cases) {
    EXPECT_STREQ(c.text, entryFaultText(c.fault)) << int(c.fault);
    EXPECT_EQ(c.field, entryFaultField(c.fault)) << int(c.fault);
  }
}

// The pure rule behind the filter and the name check.
TEST(NameCharacters, LettersDigitsUnderscoreHyphenDotOnly) {
  // Collected in the order of the character codes, which is why the expected text starts with
  // hyphen and dot and has the underscore between the capitals and the small letters. Going up to
  // 255 shows that the bytes of UTF-8 letters beyond ASCII, all 128 or more, are refused too.
  std::string accepted;
  for (int c = 0; c < 256; c++)
    if (isNameChar(c)) accepted += char(c);
  EXPECT_EQ("-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz", accepted);
}

}  // namespace
