// The master password window in both modes, through key presses and clicks into its controls.
#include <QClipboard>
#include <QImage>
#include <QPainter>

#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"

using namespace gui;

namespace {

// Ties the flag handed to runPasswordWindow to what that mode must show: the title the steps find
// the window by, and the height of its outer frame.
struct Mode {
  bool twice;
  const char *title;
  int height;
};
const Mode single = {false, askTitle, 130};
const Mode twice = {true, newTitle, 165};

class PasswordWindowTest : public MainWindowTest {
 protected:
  // Runs the window in that mode with the steps inside it; what runPasswordWindow answered.
  int run(const Mode &mode, std::vector<Step> steps) {
    // The tests expect 0 or 1, so -1 makes a run that never got an answer fail instead of passing
    // for a cancel.
    int result = -1;
    runWhile(std::move(steps), [&] { result = runPasswordWindow(client, mode.twice); });
    // An EXPECT and not an ASSERT, because this method still has to return the result to its
    // caller.
    EXPECT_EQ(nullptr, visibleWindow(mode.title)) << "the window closed";
    return result;
  }

  // The same with one step once the window is up.
  int run(const Mode &mode, std::function<void()> steps) {
    // The step becomes a pair of condition and action: it waits for the title to be up. The step
    // must also end the window itself, with Esc, Enter or a button, as runPasswordWindow answers
    // only then.
    return run(mode, {{whenUp(mode.title), steps}});
  }
};

// qobject_cast gives null for a widget that is no QLineEdit, so the caller has to test the result
// before using it.
QLineEdit *fieldWidget(ULONG id) { return qobject_cast<QLineEdit *>(pmWidgetOf(control(id))); }

// ---- Window, controls and layout -------------------------------------------------------

TEST_F(PasswordWindowTest, EachModeOpensTitledSizedAndLaidOut) {
  for (const Mode &mode : {single, twice}) {
    SCOPED_TRACE(mode.title);
    int result = run(mode, [&mode] {
      EXPECT_EQ(mode.twice, askTwice);
      // frameGeometry includes the title bar and borders, so the heights in Mode are outer ones.
      // The same size is then read back through WinQueryWindowPos, so that the Qt and the PM view
      // of the frame have to agree.
      QWidget *frame = visibleWindow(mode.title);
      EXPECT_EQ(QSize(360, mode.height), frame->frameGeometry().size());
      SWP position{};
      WinQueryWindowPos(pmHandleOf(frame), &position);
      EXPECT_EQ(360, position.cx);
      EXPECT_EQ(mode.height, position.cy);

      const HWND window = modalClient();
      RECTL rect{};
      WinQueryWindowRect(window, &rect);
      // A window's own rectangle starts at 0, 0 in PM, so its right and top edges are the width
      // and height of the client area. The layout below is measured from these and not from the
      // frame, whose borders take an amount the test doesn't fix.
      const LONG cx = rect.xRight, cy = rect.yTop;
      for (int k = 0; k < 2; k++) {
        // The second field is looked up under the id after the first one's, so the two ids have to
        // stay consecutive.
        const ULONG id = passwordFieldId + ULONG(k);
        SCOPED_TRACE(id);
        if (k == 1 && !mode.twice) {
          EXPECT_EQ(NULLHANDLE, control(id)) << "one field only";
          continue;
        }
        QLineEdit *field = fieldWidget(id);
        ASSERT_NE(nullptr, field);
        // PM counts y upwards from the bottom edge. The first field's bottom at cy - 34 plus its
        // height of 22 puts its top 12 below the client's top, level with its label; the second
        // row sits 30 lower. Starting at 115 with a width of cx - 125 leaves 10 free on the right.
        expectAt(control(id), 115, cy - 34 - 30 * k, cx - 125, 22);
        EXPECT_EQ(0x8000008cUL, pmWindow(control(id))->style);
        EXPECT_EQ(QLineEdit::Password, field->echoMode()) << "shown unreadable";
        EXPECT_EQ(63, field->maxLength());
        EXPECT_EQ("", textOf(control(id)));
      }
      const struct {
        ULONG id;
        LONG x;
        const char *text;
        ULONG style;
        bool isDefault;
      } buttons[] = {
          {DID_OK, cx / 2 - 86, "OK", 0x80000400UL, true},
          {DID_CANCEL, cx / 2 + 6, "Cancel", 0x80000000UL, false},
      };
      for (const auto &b : buttons) {
        SCOPED_TRACE(b.text);
        // OK spans cx / 2 - 86 to cx / 2 - 6 and Cancel starts at cx / 2 + 6, so the pair is
        // centred with a gap of 12.
        expectAt(control(b.id), b.x, 10, 80, 28);
        EXPECT_EQ(b.text, textOf(control(b.id)));
        EXPECT_EQ(b.style, pmWindow(control(b.id))->style);
        EXPECT_EQ(b.isDefault, qobject_cast<QPushButton *>(pmWidgetOf(control(b.id)))->isDefault());
      }
      // Checked before any key is sent: the window has to open with the focus in the first field,
      // which the other tests rely on when they type straight away.
      EXPECT_EQ(passwordFieldId, focusedId());
      press(Qt::Key_Escape);
    });
    EXPECT_EQ(0, result);
  }
}

// "Password:" beside the first field and, with two fields only, "Repeat:" beside the second:
// the painted band matches the text drawn in the same font, left-aligned and centred.
TEST_F(PasswordWindowTest, LabelsArePaintedBesideTheirFieldsOnPaleGrey) {
  for (const Mode &mode : {single, twice}) {
    SCOPED_TRACE(mode.title);
    run(mode, [&mode] {
      // This local hides the fixture's client, which run passes to runPasswordWindow; here it is
      // the widget of the password window's own client area.
      QWidget *client = pmWidgetOf(modalClient());
      // QImage compares the format as well as the pixels, so the grab is brought to the format of
      // the expected picture.
      const QImage image = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // The point 3, 3 lies left of and above the labels, which start at 10, 12, so it shows bare
      // background. Equal red, green and blue make it a grey.
      const QColor background = image.pixelColor(3, 3);
      EXPECT_EQ(background.red(), background.green());
      EXPECT_EQ(background.green(), background.blue());
      EXPECT_GT(qGray(background.rgb()), 150);
      EXPECT_LT(qGray(background.rgb()), 250);  // pale grey, not white
      // With one field the second label is empty, so the expected band is plain background and a
      // stray "Repeat:" would fail the comparison.
      const char *labels[2] = {"Password:", mode.twice ? "Repeat:" : ""};
      for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        // The label's band in Qt's top-down terms: from 12 + 30 k to 34 + 30 k, x 10 to 108.
        const QRect band(10, 12 + 30 * k, 98, 22);
        QImage expected(band.size(), QImage::Format_RGB32);
        // Filled before the text is drawn, because smoothed glyph edges blend with the colour
        // beneath them.
        expected.fill(background);
        QPainter painter(&expected);
        // A painter on a QImage doesn't take over the widget's font, so it is set by hand; another
        // font would change the pixels.
        painter.setFont(client->font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), band.size()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromLatin1(labels[k]));
        painter.end();
        // An exact match, so text shifted by one pixel fails too. The band ends at x 108, short of
        // the fields at 115, and no part of them gets into it.
        EXPECT_EQ(expected, image.copy(band));
      }
      press(Qt::Key_Escape);
    });
  }
}

// Typed or pasted, a field keeps 63 characters, and all 63 are taken.
TEST_F(PasswordWindowTest, FieldsTakeAtMost63Characters) {
  const std::string limit(63, 'p');
  int result = run(twice, [&limit] {
    // Seven characters more than fit: the first 63 stay and the rest are dropped.
    type(std::string(70, 'p').c_str());
    EXPECT_EQ(limit, textOf(control(passwordFieldId)));
    press(Qt::Key_Tab);
    QApplication::clipboard()->setText(QString(70, QChar('p')));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(limit, textOf(control(repeatFieldId)));
    // Both fields now hold the same 63 characters, so the comparison passes and Enter is accepted
    // at once.
    press(Qt::Key_Return);
  });
  EXPECT_EQ(1, result);
  EXPECT_EQ(limit, std::string(passwordText));
}

// ---- Focus and keys --------------------------------------------------------------------

TEST_F(PasswordWindowTest, TabCyclesTheControlsOfEachModeBothWays) {
  const struct {
    Mode mode;
    std::vector<ULONG> forwards;  // the focus after each Tab, from field 111
  } cases[] = {
      {single, {DID_OK, DID_CANCEL, passwordFieldId}},
      {twice, {repeatFieldId, DID_OK, DID_CANCEL, passwordFieldId}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode.title);
    run(c.mode, [&c] {
      // Each list ends on the first field, so the loop proves that the cycle closes and leaves the
      // focus where the backwards part starts.
      for (ULONG id : c.forwards) {
        press(Qt::Key_Tab);
        EXPECT_EQ(id, focusedId());
      }
      // Backwards from field 111 wraps to Cancel, by Shift+Tab and by Backtab alike.
      press(Qt::Key_Tab, Qt::ShiftModifier);
      EXPECT_EQ(DID_CANCEL, focusedId());
      press(Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(DID_OK, focusedId());
      // Back to the start, so that Backtab without the Shift modifier is tried on the same wrap to
      // Cancel.
      tabTo(passwordFieldId);
      press(Qt::Key_Backtab);
      EXPECT_EQ(DID_CANCEL, focusedId());
      // The client itself passes the focus on to the password field.
      WinSetFocus(HWND_DESKTOP, modalClient());
      EXPECT_EQ(passwordFieldId, focusedId());
      press(Qt::Key_Escape);
    });
  }
}

// Enter confirms from every control but Cancel; on Cancel it cancels, and Esc cancels anywhere.
TEST_F(PasswordWindowTest, EnterConfirmsExceptOnCancelAndEscapeCancels) {
  const struct {
    Mode mode;
    ULONG focus;
    // Qt tells the main Enter key, Key_Return, from the keypad's, Key_Enter; both have to act
    // alike.
    Qt::Key key;
    int result;
  } cases[] = {
      {single, passwordFieldId, Qt::Key_Return, 1}, {single, DID_OK, Qt::Key_Return, 1},
      {single, DID_CANCEL, Qt::Key_Return, 0},      {single, passwordFieldId, Qt::Key_Enter, 1},
      {single, DID_CANCEL, Qt::Key_Enter, 0},       {single, passwordFieldId, Qt::Key_Escape, 0},
      {single, DID_OK, Qt::Key_Escape, 0},          {twice, passwordFieldId, Qt::Key_Return, 1},
      {twice, repeatFieldId, Qt::Key_Return, 1},    {twice, DID_OK, Qt::Key_Return, 1},
      {twice, DID_CANCEL, Qt::Key_Return, 0},       {twice, repeatFieldId, Qt::Key_Enter, 1},
      {twice, repeatFieldId, Qt::Key_Escape, 0},    {twice, DID_CANCEL, Qt::Key_Escape, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.mode.title) + ", focus " + std::to_string(c.focus) + ", key " +
                 std::to_string(c.key));
    int result = run(c.mode, [&c] {
      // The fields are filled validly and alike in every case, so no message steps in and the
      // result depends on the focus and the key alone.
      type("open sesame");
      if (c.mode.twice) {
        press(Qt::Key_Tab);
        type("open sesame");
      }
      tabTo(c.focus);
      if (c.key == Qt::Key_Enter)
        pressKeypadEnter();
      else
        press(c.key);
    });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.result == 1, passwordAccepted);
    // A cancel has to leave an empty string although a valid password had been typed.
    EXPECT_EQ(c.result == 1 ? "open sesame" : "", std::string(passwordText));
  }
}

// The buttons by mouse, and closing the window, which ends the window and not the program.
TEST_F(PasswordWindowTest, ButtonsAndClosingTheWindow) {
  const struct {
    const char *way;
    std::function<void()> act;
    int result;
  } cases[] = {
      {"OK", [] { click(control(DID_OK)); }, 1},
      {"Cancel", [] { click(control(DID_CANCEL)); }, 0},
      {"close", [] { visibleWindow(newTitle)->close(); }, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    int result = run(twice, [&c] {
      // A valid pair, so the 0 from Cancel and from closing can't come from a failed check.
      type("abc");
      press(Qt::Key_Tab);
      type("abc");
      c.act();
    });
    EXPECT_EQ(c.result, result);
    // Lets messages still queued from the closing take effect first; one that ended the main
    // window would otherwise go unnoticed by the checks below.
    dispatchQueued();
    EXPECT_NE(nullptr, pmWindow(frame)) << "the main window lives on";
    // The main window has to accept input again once the modal window is gone.
    EXPECT_TRUE(WinIsWindowEnabled(frame));
  }
}

// ---- Validation ------------------------------------------------------------------------

// Each message over the window, with the focus then on the field it names; nothing is cleared.
TEST_F(PasswordWindowTest, ValidationMessagesFocusTheFieldAndKeepTheWindowOpen) {
  // The rows also fix the order of the checks: "" with "abc" is both empty and different, and must
  // be reported as empty. Two empty fields are equal but still refused. In single mode repeat is
  // null and never read; in accepted rows focus isn't used.
  const struct {
    Mode mode;
    const char *password;
    const char *repeat;
    const char *message;  // nullptr: accepted
    ULONG focus;
  } cases[] = {
      {single, "", nullptr, emptyMessage, passwordFieldId},
      {twice, "", "abc", emptyMessage, passwordFieldId},
      {twice, "", "", emptyMessage, passwordFieldId},
      {twice, "abc", "", differentMessage, repeatFieldId},
      {twice, "Secret", "secret", differentMessage, repeatFieldId},  // letter case counts
      {twice, "abc", "abcd", differentMessage, repeatFieldId},
      {single, "x", nullptr, nullptr, 0},
      {twice, "with blank: and ;", "with blank: and ;", nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.mode.title) + " [" + c.password + "]");
    // The record of message boxes outlives a run, so the count is compared with its value before
    // this one: one more for a refused row, unchanged for an accepted one.
    const int boxesBefore = lastMessageBox().count;
    bool boxSeen = false;
    std::vector<Step> steps = {
        {whenUp(c.mode.title), [&c] {
           type(c.password);
           if (c.mode.twice) {
             press(Qt::Key_Tab);
             type(c.repeat);
           }
           tabTo(DID_OK);  // confirmed from neither field, so the focus has to move
           press(Qt::Key_Return);
         }}};
    // A refused row needs two more steps, one to answer the box and one to look at the window
    // after it. An accepted row ends with the Enter above.
    if (c.message != nullptr) {
      steps.push_back({[] { return openMessageBox() != nullptr; },
                       [&boxSeen] {
                         boxSeen = true;
                         const PmMessageBoxRecord &box = lastMessageBox();
                         EXPECT_EQ("KAVRIN", box.title.toStdString());
                         EXPECT_EQ(MB_OK | MB_ERROR | MB_MOVEABLE, box.style);
                         EXPECT_EQ(QMessageBox::Critical, openMessageBox()->icon());
                         openMessageBox()->button(QMessageBox::Ok)->click();
                       }});
      steps.push_back({whenUp(c.mode.title), [&c] {
                         // The focus was on OK when Enter was pressed, so finding it on the field
                         // shows that the refusal moved it there.
                         EXPECT_EQ(c.focus, focusedId());
                         EXPECT_EQ(c.password, textOf(control(passwordFieldId)));
                         if (c.mode.twice) {
                           EXPECT_EQ(c.repeat, textOf(control(repeatFieldId)));
                         }
                         // The window is still open after the refusal, and Esc ends it, hence the
                         // 0 expected below.
                         press(Qt::Key_Escape);
                       }});
    }
    int result = run(c.mode, steps);
    if (c.message != nullptr) {
      // Without this flag, a box step that never ran would leave its expectations silently
      // unchecked.
      EXPECT_TRUE(boxSeen);
      EXPECT_EQ(boxesBefore + 1, lastMessageBox().count);
      EXPECT_EQ(c.message, lastMessageBox().text.toStdString());
      EXPECT_EQ(0, result);
    } else {
      EXPECT_EQ(boxesBefore, lastMessageBox().count) << "no message";
      EXPECT_EQ(1, result);
      EXPECT_EQ(c.password, std::string(passwordText));
    }
  }
}

// ---- The buffers -----------------------------------------------------------------------

// Both buffers start empty whatever an earlier run left; the repeat is gone after every run,
// the password stays for the caller only when it was accepted (a cancel wipes it too).
TEST_F(PasswordWindowTest, BuffersAreWipedBeforeEachRunAndTheRepeatAfter) {
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    // Stale content from an earlier run is faked here. sizeof gives the full length because the
    // buffers are arrays; the last byte is left out of the fill.
    memset(passwordText, 'x', sizeof passwordText - 1);
    memset(repeatText, 'y', sizeof repeatText - 1);
    int result = run(twice, {
                                {whenUp(newTitle),
                                 [] {
                                   // The whole buffer is checked and not just its first byte,
                                   // since an empty string could still have old characters behind
                                   // its terminator.
                                   EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
                                   EXPECT_TRUE(allZero(repeatText, sizeof repeatText));
                                   // The mismatch is deliberate: it brings up the message box,
                                   // which holds the run at a point where both texts have been
                                   // read and the window isn't finished.
                                   enterPassword("first", "frist");
                                 }},
                                {[] { return openMessageBox() != nullptr; },
                                 [] {
                                   // Shows that the repeat really reached the buffer, so that
                                   // finding it zeroed after the run means something.
                                   EXPECT_EQ("frist", std::string(repeatText))
                                       << "read for the comparison";
                                   openMessageBox()->button(QMessageBox::Ok)->click();
                                 }},
                                {whenUp(newTitle),
                                 [accept] {
                                   if (!accept) {
                                     press(Qt::Key_Escape);
                                     return;
                                   }
                                   // After the mismatch the focus is on the repeat field, which
                                   // still holds "frist". Selecting it all makes the typing
                                   // replace it; otherwise the new text would be added to the old
                                   // and the two would differ again.
                                   press(Qt::Key_A, Qt::ControlModifier);
                                   type("first");
                                   press(Qt::Key_Return);
                                 }},
                            });
    EXPECT_EQ(accept ? 1 : 0, result);
    EXPECT_TRUE(allZero(repeatText, sizeof repeatText));
    if (accept) {
      EXPECT_EQ("first", std::string(passwordText));
    } else {
      // On this path "first" had been entered and refused before Esc, so the cancel has a real
      // password to wipe.
      EXPECT_TRUE(allZero(passwordText, sizeof passwordText)) << "a refused attempt stayed behind";
    }
  }
}

}  // namespace
