// The code window through real input: what it shows at a fixed clock, its repaints, and what
// each way of closing it leaves on the clipboard.
#include <QClipboard>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QToolTip>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "tool_output.h"
#include "ui/clipboard.h"
#include "ui/code_window.h"

using namespace gui;

namespace {

// RFC 6238's SHA-1 key with 8 digits: 94287082 at 59 s, 07081804 at 1111111109 s.
constexpr char rfcKey[] = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
constexpr char rfcEntries[] =
    "first:GEZDGNBVGY3TQOJQ\r\nrfc:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ;SHA1,8,30\r\n";

HWND codeClient() { return modalClient(); }

QString clipboardText() { return QApplication::clipboard()->text(); }

// Whether the client shows anything in the code's red (anti-aliased text included).
bool showsRed() {
  const QImage image = pmWidgetOf(codeClient())->grab().toImage();
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 90 && c.blue() < 90) return true;
    }
  return false;
}

bool synchronised() { return true; }
bool notSynchronised() { return false; }

class CodeWindowTest : public MainWindowTest {
 protected:
  // The kernel of a test machine may well call its clock unsynchronised: each test says
  // what the clock is, and the layout is the one of a good clock unless a test says not.
  void SetUp() override {
    MainWindowTest::SetUp();
    clockSynchronised = synchronised;
  }

  // Opens the code window on the second entry at the time given, by Enter in the list, and
  // runs the steps in it; they must end by closing it.
  void withCodeWindow(uint32_t now, std::vector<Step> steps,
                      const std::string &entries = rfcEntries) {
    load(entries, 1);
    setTestClock(now);
    bool done = false;
    steps.insert(steps.begin(),
                 {[now] { return windowUp("TOTP") && lastShownTime == now; }, [] {}});
    steps.push_back({[] { return visibleWindow("TOTP") == nullptr; }, [&done] { done = true; }});
    QObject owner;
    endIfStuck(&owner, {"TOTP"});
    runSteps(&owner, steps);
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&done] { return done; })) << "the code window did not run its steps";
  }
};

}  // namespace

TEST_F(CodeWindowTest, ShowsTheEntrysCodeWithOkFocusedAndButtonsLaidOut) {
  withCodeWindow(59, {{always, [] {
                         EXPECT_STREQ(currentEntry.name, "rfc");
                         EXPECT_STREQ(codeText, "94287082");
                         EXPECT_EQ(textOf(WinQueryWindow(codeClient(), QW_PARENT)), "TOTP");
                         const HWND ok = WinWindowFromID(codeClient(), DID_OK);
                         const HWND cancel = WinWindowFromID(codeClient(), DID_CANCEL);
                         EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), ok);
                         EXPECT_EQ(textOf(ok), "OK");
                         EXPECT_EQ(textOf(cancel), "Cancel");
                         // Qt's geometry counts from the top: the buttons' bottoms are 10 pixels
                         // above the client's.
                         const QWidget *area = pmWidgetOf(codeClient());
                         const int w = area->width();
                         EXPECT_EQ(pmWidgetOf(ok)->geometry(),
                                   QRect(w / 2 - 86, area->height() - 38, 80, 28));
                         EXPECT_EQ(pmWidgetOf(cancel)->geometry(),
                                   QRect(w / 2 + 6, area->height() - 38, 80, 28));
                         press(Qt::Key_Escape);
                       }}});
}

// Red exactly in the last sixth of the interval: from 5 s down to 1 s of a 30 s interval.
TEST_F(CodeWindowTest, CodeAndCountdownTurnRedInTheLastSixth) {
  const struct {
    uint32_t now;
    bool red;
  } cases[] = {
      {1111111080, false},  // 30 s remaining
      {1111111104, false},  // 6 s
      {1111111105, true},   // 5 s
      {1111111109, true},   // 1 s
  };
  std::vector<Step> steps;
  for (const auto &c : cases) {
    steps.push_back({always, [c] { setTestClock(c.now); }});
    steps.push_back(
        {[c] { return lastShownTime == c.now; }, [c] { EXPECT_EQ(showsRed(), c.red) << c.now; }});
  }
  steps.push_back({always, [] { press(Qt::Key_Escape); }});
  withCodeWindow(1111111079, steps);
}

// The timer looks for a different second, not a later one, so a clock set back repaints too.
TEST_F(CodeWindowTest, RepaintsOnEachNewSecondAndWhenTheClockGoesBack) {
  const struct {
    uint32_t now;
    const char *code;
  } cases[] = {{1111111110, "14050471"},
               {1111111111, "14050471"},
               {59, "94287082"},
               {1111111109, "07081804"}};
  std::vector<Step> steps;
  for (const auto &c : cases) {
    steps.push_back({always, [c] { setTestClock(c.now); }});
    steps.push_back(
        {[c] { return lastShownTime == c.now; }, [c] { EXPECT_STREQ(codeText, c.code) << c.now; }});
  }
  steps.push_back({always, [] { press(Qt::Key_Escape); }});
  withCodeWindow(1111111109, steps);
}

// The copy is the code of the last paint: after the clock has moved on to the next step a
// key still copies the code on the screen. (A click repaints under the button first, which
// reads the clock, so the clicks are made at an unchanged clock.) Whatever else closes the
// window leaves the clipboard alone.
TEST_F(CodeWindowTest, OkAndEnterCopyTheShownCodeOthersCopyNothing) {
  enum Way { enter, keypadEnter, clickOk, escape, clickCancel, closeFrame };
  const struct {
    Way way;
    const char *name;
    bool copies;
  } cases[] = {
      {enter, "Enter", true}, {keypadEnter, "keypad Enter", true}, {clickOk, "OK", true},
      {escape, "Esc", false}, {clickCancel, "Cancel", false},      {closeFrame, "close", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QApplication::clipboard()->setText("unchanged\nsecond line");
    withCodeWindow(59, {{always, [&c] {
                           switch (c.way) {
                             case enter:
                               setTestClock(1111111109);
                               press(Qt::Key_Return);
                               break;
                             case keypadEnter:
                               setTestClock(1111111109);
                               press(Qt::Key_Enter, Qt::KeypadModifier);
                               break;
                             case clickOk: click(WinWindowFromID(codeClient(), DID_OK)); break;
                             case escape:
                               setTestClock(1111111109);
                               press(Qt::Key_Escape);
                               break;
                             case clickCancel:
                               click(WinWindowFromID(codeClient(), DID_CANCEL));
                               break;
                             case closeFrame: visibleWindow("TOTP")->close(); break;
                           }
                         }}});
    EXPECT_EQ(clipboardText(), c.copies ? QString("94287082") : QString("unchanged\nsecond line"));
  }
}

// The copy is marked for clipboard managers to skip, and taken off the clipboard once its
// time is up, unless something else was copied meanwhile: even the same text copied elsewhere
// is the user's, not ours.
TEST_F(CodeWindowTest, TheCopiedCodeIsMarkedSecretAndLeavesTheClipboardInTime) {
  const ULONG configured = clipboardClearSeconds;
  clipboardClearSeconds = 1;
  const struct {
    const char *what;
    std::function<void()> meanwhile;
    QString left;
  } cases[] = {
      {"nothing copied since", [] {}, QString()},
      {"another text copied", [] { QApplication::clipboard()->setText("mine"); }, "mine"},
      {"the same text copied elsewhere",
       [] { QApplication::clipboard()->setText("94287082"); },
       "94287082"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QApplication::clipboard()->setText("before");
    withCodeWindow(59, {{always, [&c] {
                           press(Qt::Key_Return);
                           const QMimeData *copied = QApplication::clipboard()->mimeData();
                           ASSERT_NE(copied, nullptr);
                           EXPECT_EQ(copied->text(), "94287082");
                           EXPECT_EQ(copied->data("x-kde-passwordManagerHint"), "secret");
                           c.meanwhile();
                         }}});
    if (c.left.isEmpty()) {
      EXPECT_TRUE(waitFor([] { return clipboardText().isEmpty(); }));
    } else {
      QTest::qWait(2000);  // twice the time
      EXPECT_EQ(clipboardText(), c.left);
    }
  }
  clipboardClearSeconds = configured;
}

TEST_F(CodeWindowTest, DoubleClickOpensTheCodeWindowOfThatName) {
  load(rfcEntries, 0);
  setTestClock(59);
  QObject owner;
  endIfStuck(&owner, {"TOTP"});
  std::string shown;
  runSteps(&owner, {{whenUp("TOTP"), [&shown] {
                       shown = currentEntry.name;
                       press(Qt::Key_Escape);
                     }}});
  doubleClickItem(listWindow, 1);
  EXPECT_TRUE(waitFor([&] { return shown == "rfc" && visibleWindow("TOTP") == nullptr; }));
}

// What the code window draws in the band of one row: the rows count from 10 pixels below the
// client's top, one line step each (row 0 the name, 4 the clock's warning), except the code's
// row (1), in a font two and a half times as large.
QRect rowBand(int row) {
  const QWidget *area = pmWidgetOf(codeClient());
  const auto stepOf = [](const QFont &font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent() + std::max(0, metrics.leading()) + 8;
  };
  QFont large = area->font();
  if (large.pointSizeF() > 0)
    large.setPointSizeF(large.pointSizeF() * 2.5);
  else
    large.setPixelSize(large.pixelSize() * 5 / 2);
  const int step = stepOf(area->font()), largeStep = stepOf(large);
  const int top = 10 + row * step + (row > 1 ? largeStep - step : 0);
  return QRect(8, top, area->width() - 16, row == 1 ? largeStep : step);
}

// Whether a band holds dark pixels: text in the window's black.
bool showsText(const QRect &band) {
  const QImage image = pmWidgetOf(codeClient())->grab(band).toImage();
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (image.pixelColor(x, y).lightness() < 60) return true;
  return false;
}

// The warning is asked for at every paint, so it comes and goes with the clock's state while
// the window is up; it is black and stays clear of the buttons.
TEST_F(CodeWindowTest, WarnsOfAClockNotSynchronisedOnALineOfItsOwn) {
  std::vector<Step> steps;
  const struct {
    bool (*state)();
    uint32_t now;
    bool warns;
  } cases[] = {
      {synchronised, 1111111080, false},
      {notSynchronised, 1111111081, true},
      {synchronised, 1111111082, false},
  };
  for (const auto &c : cases) {
    steps.push_back({always, [c] {
                       clockSynchronised = c.state;
                       setTestClock(c.now);
                     }});
    steps.push_back({[c] { return lastShownTime == c.now; },
                     [c] {
                       EXPECT_EQ(c.warns, clockWarningShown) << c.now;
                       EXPECT_EQ(c.warns, showsText(rowBand(4))) << c.now;
                       EXPECT_FALSE(showsRed()) << "the warning is in the window's text colour";
                       EXPECT_EQ(c.warns, pmWidgetOf(codeClient())
                                              ->accessibleDescription()
                                              .endsWith(". Clock not synchronised: codes may "
                                                        "be refused"))
                           << "a screen reader hears the warning too";
                       const QRect ok =
                           pmWidgetOf(WinWindowFromID(codeClient(), DID_OK))->geometry();
                       EXPECT_LE(rowBand(4).bottom(), ok.top())
                           << "the warning runs into the buttons";
                     }});
  }
  steps.push_back({always, [] { press(Qt::Key_Escape); }});
  withCodeWindow(1111111079, steps);
}

// Opened on an unsynchronised clock, the window is wide enough for the whole warning; on a
// good clock it keeps its width.
TEST_F(CodeWindowTest, TheWarningFitsTheWindowItOpensIn) {
  const struct {
    bool (*state)();
    bool wide;
  } cases[] = {{notSynchronised, true}, {synchronised, false}};
  for (const auto &c : cases) {
    clockSynchronised = c.state;
    withCodeWindow(59,
                   {{always, [&c] {
                       const QWidget *area = pmWidgetOf(codeClient());
                       const int needed =
                           QFontMetrics(area->font())
                               .horizontalAdvance("Clock not synchronised: codes may be refused");
                       EXPECT_EQ(c.wide, area->width() - 16 >= needed) << area->width();
                       press(Qt::Key_Escape);
                     }}});
  }
}

// A name wider than the window loses its end, not both sides, and the tool tip over the
// window shows it whole; a name that fits is drawn whole, with no tool tip.
TEST_F(CodeWindowTest, ALongNameIsCutAtItsEndAndShownWholeInTheToolTip) {
  const struct {
    std::string name;
    bool cut;
  } cases[] = {
      {"very long name that has more than forty seven c", true},  // 47, all the table holds
      {"Bank card", false},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true},
      {"\xc3\x80\xc3\x89\xc3\x8e\xc3\x95\xc3\x9c WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true},  // UTF-8
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    withCodeWindow(
        59,
        {{always,
          [&c] {
            const std::string shown = codeNameShown;
            const QWidget *area = pmWidgetOf(codeClient());
            EXPECT_LE(QFontMetrics(area->font()).horizontalAdvance(QString::fromUtf8(shown)),
                      area->width() - 16);
            if (c.cut) {
              const std::string ellipsis = "\xe2\x80\xa6";
              ASSERT_GT(shown.size(), ellipsis.size());
              EXPECT_EQ(ellipsis, shown.substr(shown.size() - ellipsis.size()));
              const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
              EXPECT_EQ(kept, c.name.substr(0, kept.size())) << "the name's start is drawn";
              EXPECT_GE(kept.size(), 10u);
            } else {
              EXPECT_EQ(c.name, shown);
            }
            // The pointer rests on the name: the help event that Qt sends when it has rested there.
            QWidget *client = pmWidgetOf(codeClient());
            const QPoint at = rowBand(0).center();
            QTest::mouseMove(client->window()->windowHandle(), client->mapTo(client->window(), at));
            QHelpEvent rest(QEvent::ToolTip, at, client->mapToGlobal(at));
            QApplication::sendEvent(client, &rest);
            if (c.cut) {
              EXPECT_TRUE(waitFor([] { return QToolTip::isVisible(); }));
              EXPECT_EQ(QString::fromUtf8(c.name), QToolTip::text());
            } else {
              EXPECT_FALSE(QToolTip::isVisible());
              EXPECT_TRUE(client->toolTip().isEmpty());
            }
            QToolTip::hideText();
            press(Qt::Key_Escape);
          }}},
        "first:GEZDGNBVGY3TQOJQ\r\n" + c.name + ":GEZDGNBVGY3TQOJQ\r\n");
  }
}

// A screen reader reads the painted name, code, seconds and next code from the client's accessible name
// and description, as each paint shows them. (That they change no more often than the text
// does is seen on a real AT-SPI bus, tests/xvfb/atspi_check.py: offscreen, Qt sends none.)
TEST_F(CodeWindowTest, AScreenReaderReadsTheCodeAndSecondsShown) {
  const auto spoken = [] {
    const QWidget *client = pmWidgetOf(codeClient());
    return (client->accessibleName() + " | " + client->accessibleDescription()).toStdString();
  };
  const struct {
    uint32_t now;
    const char *spoken;
  } cases[] = {
      {1111111101, "rfc, code 0708 1804 | 9 s remaining"},
      {1111111109, "rfc, code 0708 1804 | 1 s remaining, next 1405 0471"},
      {1111111110, "rfc, code 1405 0471 | 30 s remaining"},
  };
  std::vector<Step> steps;
  for (const auto &c : cases) {
    steps.push_back({always, [c] { setTestClock(c.now); }});
    steps.push_back(
        {[c] { return lastShownTime == c.now; }, [&, c] { EXPECT_EQ(spoken(), c.spoken); }});
  }
  steps.push_back({always, [] { press(Qt::Key_Escape); }});
  withCodeWindow(1111111100, steps);
}

// The code text as oathtool gives it, without its newline.
std::string oathtool(const char *key, const char *algorithm, int digits, int interval,
                     long long at) {
  std::string code = tooltest::oathtoolCode(key, algorithm, digits, interval, at);
  if (!code.empty() && code.back() == '\n') code.pop_back();
  return code;
}

// In the red part of the step, N (either case) copies the next step's code, as oathtool
// computes it at that step's first second, and closes the window; Enter still copies the code
// shown. Outside the red part no next code is shown, and N leaves the window and the
// clipboard alone.
TEST_F(CodeWindowTest, NCopiesTheNextCodeInTheRedPartOnly) {
  const std::string sixty = "first:GEZDGNBVGY3TQOJQ\r\nsixty:JBSWY3DPEHPK3PXP;SHA256,6,60\r\n";
  const struct {
    const char *what;
    uint32_t now;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool rfc;            // the RFC entry, else the 60 s one
    bool red;            // the next code is shown
    long long copiedAt;  // the time whose code lands on the clipboard; -1: none
  } cases[] = {
      {"n in the first red second", 1111111105, Qt::Key_N, Qt::NoModifier, true, true, 1111111110},
      {"N in the last second", 1111111109, Qt::Key_N, Qt::ShiftModifier, true, true, 1111111110},
      {"n at 59 s", 59, Qt::Key_N, Qt::NoModifier, true, true, 60},
      {"n in a 60 s step's red part", 1111111070, Qt::Key_N, Qt::NoModifier, false, true,
       1111111080},
      {"Enter in the red part", 1111111109, Qt::Key_Return, Qt::NoModifier, true, true, 1111111109},
      {"n a second before the red part", 1111111104, Qt::Key_N, Qt::NoModifier, true, false, -1},
      {"n at a step's start", 1111111080, Qt::Key_N, Qt::NoModifier, true, false, -1},
      {"Ctrl+N in the red part", 1111111109, Qt::Key_N, Qt::ControlModifier, true, true, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QApplication::clipboard()->setText("unchanged");
    const std::string expected = c.copiedAt < 0 ? "unchanged"
                                 : c.rfc
                                     ? oathtool(rfcKey, "SHA1", 8, 30, c.copiedAt)
                                     : oathtool("JBSWY3DPEHPK3PXP", "SHA256", 6, 60, c.copiedAt);
    ASSERT_FALSE(expected.empty()) << "oathtool gave nothing";
    std::vector<Step> steps{{always, [&c] {
                               EXPECT_EQ(c.red, nextCodeText[0] != '\0')
                                   << "the next code is shown exactly in the red part";
                               press(c.key, c.modifiers);
                             }}};
    // A key that does nothing leaves the window up for Esc.
    if (c.copiedAt < 0)
      steps.push_back({always, [] {
                         EXPECT_TRUE(windowUp("TOTP")) << "the key closed the window";
                         press(Qt::Key_Escape);
                       }});
    withCodeWindow(c.now, steps, c.rfc ? std::string(rfcEntries) : sixty);
    EXPECT_EQ(QString::fromStdString(expected), clipboardText());
  }
}

// The lines of ink a band of the client holds, top to bottom: rows of pixels that differ
// from the background, gathered into runs, each with the columns its ink spans.
struct InkLine {
  int top, bottom, left, right;  // inclusive
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

std::vector<InkLine> inkLines(int belowY) {
  const QImage image = pmWidgetOf(codeClient())->grab().toImage();
  const QColor background = image.pixelColor(1, 1);
  std::vector<InkLine> lines;
  bool inLine = false;
  for (int y = 0; y < std::min(belowY, image.height()); y++) {
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); x++) {
      const QColor c = image.pixelColor(x, y);
      const int distance = std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      if (distance < 120) continue;
      if (left < 0) left = x;
      right = x;
    }
    if (left < 0) {
      inLine = false;
      continue;
    }
    if (!inLine) lines.push_back({y, y, left, right});
    InkLine &line = lines.back();
    line.bottom = y;
    line.left = std::min(line.left, left);
    line.right = std::max(line.right, right);
    inLine = true;
  }
  return lines;
}

// The code's digits stand at least twice as tall as the window font's; the name, the seconds
// and the next code are in the window's font, and the next code's line is as wide as
// "next 1405 0471" in it. The window keeps its width, and the large code fits inside it.
TEST_F(CodeWindowTest, TheCodeIsDrawnLargeAndTheNextCodeSmallUnderIt) {
  const struct {
    uint32_t now;
    const char *next;  // the line under the code; nullptr: none
  } cases[] = {{1111111080, nullptr}, {1111111109, "next 1405 0471"}};
  std::vector<Step> steps;
  for (const auto &c : cases) {
    steps.push_back({always, [c] { setTestClock(c.now); }});
    steps.push_back({[c] { return lastShownTime == c.now; },
                     [c] {
                       SCOPED_TRACE(c.now);
                       const QWidget *area = pmWidgetOf(codeClient());
                       SWP frame{};
                       WinQueryWindowPos(WinQueryWindow(codeClient(), QW_PARENT), &frame);
                       EXPECT_EQ(280, frame.cx) << "the window keeps its width";
                       const QFontMetrics metrics(area->font());
                       const int digitHeight = metrics.tightBoundingRect("0123456789").height();
                       const int lineHeight = metrics.ascent() + metrics.descent();
                       const int buttonsTop =
                           pmWidgetOf(WinWindowFromID(codeClient(), DID_OK))->y();
                       const std::vector<InkLine> lines = inkLines(buttonsTop);
                       ASSERT_EQ(c.next != nullptr ? 4u : 3u, lines.size());
                       const InkLine &name = lines[0], &code = lines[1], &seconds = lines.back();
                       EXPECT_GE(code.height(), 2 * digitHeight) << "the code is not drawn large";
                       EXPECT_GT(code.left, 0);
                       EXPECT_LT(code.right, area->width() - 1)
                           << "the large code runs off the window";
                       // Centred, within a pixel or two of rounding.
                       EXPECT_LE(std::abs(code.left - (area->width() - 1 - code.right)), 3);
                       EXPECT_LE(name.height(), lineHeight);
                       EXPECT_LE(seconds.height(), lineHeight);
                       if (c.next != nullptr) {
                         const InkLine &next = lines[2];
                         EXPECT_LE(next.height(), lineHeight) << "the next code is not smaller";
                         EXPECT_NEAR(metrics.tightBoundingRect(c.next).width(), next.width(), 3);
                         EXPECT_STREQ("14050471", nextCodeText);
                       }
                     }});
  }
  steps.push_back({always, [] { press(Qt::Key_Escape); }});
  withCodeWindow(1111111079, steps);
}
