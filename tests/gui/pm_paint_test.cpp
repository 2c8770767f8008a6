// Painting in the windows' coordinates (origin lower left, y upward) with the CLR_ colours
// and DT_ flags, and the default font's metrics.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <cctype>
#include <cstring>
#include <string>

namespace {

using gui::messageLog;

struct TextCase {
  const char *name;
  ULONG flags;
  RECTL rectangle;
  const char *text;
};

// Each text in its own 100 x 40 box; the boxes do not overlap.
const TextCase textCases[] = {
    {"left top", DT_LEFT | DT_TOP, {10, 100, 110, 140}, "MM"},
    {"center vcenter", DT_CENTER | DT_VCENTER, {130, 100, 230, 140}, "MM"},
    {"right bottom", DT_RIGHT | DT_BOTTOM, {250, 100, 350, 140}, "MM"},
    {"left bottom", DT_LEFT | DT_BOTTOM, {10, 160, 110, 200}, "MM"},
    {"right top", DT_RIGHT | DT_TOP, {130, 160, 230, 200}, "MM"},
    {"Latin-1", DT_LEFT | DT_VCENTER, {250, 160, 350, 200}, "caf\xE9"},
    {"UTF-8", DT_LEFT | DT_VCENTER, {250, 220, 350, 260}, "caf\xC3\xA9"},
    {"plain", DT_LEFT | DT_VCENTER, {130, 220, 230, 260}, "cafe"},
};

const RECTL redBox = {10, 20, 30, 40};
// "MM" in the window's font at two and a half times its size, clear of the other boxes.
const RECTL largeBox = {10, 210, 120, 290};

class PaintTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    messageLog().behaviour = [this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg == WM_PAINT) return paint(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
    showFrame(frame, 50, 50, 400, 320);
  }

  MRESULT paint(HWND hwnd) {
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, CLR_PALEGRAY);
    WinFillRect(hps, &redBox, CLR_RED);
    for (const TextCase &t : textCases) {
      RECTL r = t.rectangle;
      WinDrawText(hps, -1, t.text, &r, CLR_BLACK, CLR_PALEGRAY, t.flags);
    }
    metricsAnswer = GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
    largeAnswer = pmSetPaintFontSize(hps, 250);
    GpiQueryFontMetrics(hps, sizeof largeMetrics, &largeMetrics);
    RECTL r = largeBox;
    WinDrawText(hps, -1, "MM", &r, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_TOP);
    pmSetPaintFontSize(hps, 100);
    GpiQueryFontMetrics(hps, sizeof backMetrics, &backMetrics);
    WinEndPaint(hps);
    return nullptr;
  }

  // The client as painted; pixel() takes the windows' coordinates.
  void render() { image = pmWidgetOf(client)->grab().toImage(); }
  QRgb pixel(LONG x, LONG y) const {
    return image.pixel(static_cast<int>(x), image.height() - 1 - static_cast<int>(y));
  }

  // The box around the dark pixels inside a rectangle, in the windows' coordinates.
  RECTL ink(const RECTL &r) const {
    RECTL box{r.xRight, r.yTop, r.xLeft, r.yBottom};
    for (LONG y = r.yBottom; y < r.yTop; ++y) {
      for (LONG x = r.xLeft; x < r.xRight; ++x) {
        if (qGray(pixel(x, y)) >= 128) continue;
        box.xLeft = std::min(box.xLeft, x);
        box.yBottom = std::min(box.yBottom, y);
        box.xRight = std::max(box.xRight, x + 1);
        box.yTop = std::max(box.yTop, y + 1);
      }
    }
    return box;
  }

  QImage inkImage(const RECTL &r) const {
    return image.copy(static_cast<int>(r.xLeft), image.height() - static_cast<int>(r.yTop),
                      static_cast<int>(r.xRight - r.xLeft), static_cast<int>(r.yTop - r.yBottom));
  }

  HWND frame = NULLHANDLE, client = NULLHANDLE;
  QImage image;
  FONTMETRICS metrics{};
  BOOL metricsAnswer = FALSE;
  BOOL largeAnswer = FALSE;
  FONTMETRICS largeMetrics{};  // with the font at 250 %
  FONTMETRICS backMetrics{};   // at 100 % again
};

TEST_F(PaintTest, FillsLandAtLowerLeftCoordinatesInTheirColours) {
  render();
  struct Point {
    LONG x, y;
    QRgb colour;
  };
  const Point points[] = {
      {10, 20, qRgb(0xFF, 0, 0)},
      {29, 39, qRgb(0xFF, 0, 0)},  // inside, both corners
      {30, 40, qRgb(0xCC, 0xCC, 0xCC)},
      {9, 19, qRgb(0xCC, 0xCC, 0xCC)},  // just outside
      {10, 40, qRgb(0xCC, 0xCC, 0xCC)},
      {0, 0, qRgb(0xCC, 0xCC, 0xCC)},  // top edge excluded, corner
  };
  for (const Point &p : points) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
    EXPECT_EQ(pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF);
  }
}

TEST_F(PaintTest, TextSitsInItsRectangleAsTheFlagsSay) {
  render();
  for (const TextCase &t : textCases) {
    SCOPED_TRACE(t.name);
    const RECTL r = t.rectangle;
    const RECTL box = ink(r);
    ASSERT_LT(box.xLeft, box.xRight) << "nothing drawn";
    const LONG left = box.xLeft - r.xLeft, right = r.xRight - box.xRight;
    const LONG bottom = box.yBottom - r.yBottom, top = r.yTop - box.yTop;
    if (t.flags & DT_CENTER)
      EXPECT_LE(std::abs(left - right), 2);
    else if (t.flags & DT_RIGHT)
      EXPECT_LT(right, left);
    else
      EXPECT_LT(left, right);
    // Capitals without descenders sit a little above the middle of a centred line.
    if (t.flags & DT_VCENTER)
      EXPECT_LE(std::abs(top - bottom), 6);
    else if (t.flags & DT_BOTTOM)
      EXPECT_LT(bottom, top);
    else
      EXPECT_LT(top, bottom);
  }
}

TEST_F(PaintTest, ALatin1ByteDrawsAsItsCharacter) {
  render();
  const QImage latin1 = inkImage(textCases[5].rectangle);
  const QImage utf8 = inkImage(textCases[6].rectangle);
  const QImage plain = inkImage(textCases[7].rectangle);
  EXPECT_EQ(latin1, utf8);
  EXPECT_NE(latin1, plain);
}

TEST_F(PaintTest, FontMetricsComeFromTheDefaultFont) {
  render();
  ASSERT_EQ(metricsAnswer, TRUE);
  const QFontMetrics expected(pmWidgetOf(client)->font());
  EXPECT_GT(metrics.lMaxAscender, 0);
  EXPECT_GT(metrics.lMaxDescender, 0);
  EXPECT_EQ(metrics.lMaxBaselineExt, metrics.lMaxAscender + metrics.lMaxDescender);
  EXPECT_EQ(metrics.lMaxBaselineExt, expected.ascent() + expected.descent());
  EXPECT_GE(metrics.lExternalLeading, 0);
  EXPECT_GT(metrics.lAveCharWidth, 0);
}

// A larger font for the texts that follow, its metrics, and the same size measured outside the
// paint; 100 % gives the window's font back.
TEST_F(PaintTest, ALargerFontDrawsLargerAndIsMeasuredTheSameOutsideThePaint) {
  render();
  ASSERT_EQ(largeAnswer, TRUE);
  const RECTL small = ink(textCases[0].rectangle), large = ink(largeBox);
  EXPECT_GE(large.yTop - large.yBottom, 2 * (small.yTop - small.yBottom));
  EXPECT_GE(large.xRight - large.xLeft, 2 * (small.xRight - small.xLeft));
  EXPECT_GE(largeMetrics.lMaxBaselineExt, 2 * metrics.lMaxBaselineExt);
  EXPECT_EQ(0, std::memcmp(&metrics, &backMetrics, sizeof metrics));

  LONG width = 0, line = 0;
  ASSERT_EQ(pmQueryTextSize(client, "MM", 250, &width, &line), TRUE);
  EXPECT_EQ(line, largeMetrics.lMaxBaselineExt + largeMetrics.lExternalLeading);
  // The advance holds the ink and the side bearings.
  EXPECT_GE(width, large.xRight - large.xLeft);
  EXPECT_LE(width, (large.xRight - large.xLeft) * 5 / 4);
  ASSERT_EQ(pmQueryTextSize(client, "MM", 100, nullptr, &line), TRUE);
  EXPECT_EQ(line, metrics.lMaxBaselineExt + metrics.lExternalLeading);
  EXPECT_EQ(pmQueryTextSize(NULLHANDLE, "MM", 100, &width, &line), FALSE);
}

TEST_F(PaintTest, PaintingCallsOutsideWmPaintFail) {
  EXPECT_EQ(WinBeginPaint(client, NULLHANDLE, nullptr), NULLHANDLE);
  FONTMETRICS m;
  EXPECT_EQ(GpiQueryFontMetrics(NULLHANDLE, sizeof m, &m), FALSE);
  RECTL r{0, 0, 10, 10};
  EXPECT_EQ(WinFillRect(NULLHANDLE, &r, CLR_RED), FALSE);
  EXPECT_EQ(pmSetPaintFontSize(NULLHANDLE, 250), FALSE);
}

TEST_F(PaintTest, InvalidatingBringsAPaint) {
  render();
  const int before = messageLog().count(WM_PAINT);
  EXPECT_EQ(WinInvalidateRect(client, nullptr, FALSE), TRUE);
  EXPECT_TRUE(QTest::qWaitFor([&] { return messageLog().count(WM_PAINT) > before; }));
}

// The desktop's palette, light or dark: the window's background and text are the palette's,
// and the red of the last seconds keeps 4.5:1 against the background whatever its lightness.
struct PaletteCase {
  const char *name;
  QRgb window, text;
};
const PaletteCase paletteCases[] = {
    {"light (the default style's)", qRgb(0xEF, 0xEF, 0xEF), qRgb(0x00, 0x00, 0x00)},
    {"white", qRgb(0xFF, 0xFF, 0xFF), qRgb(0x00, 0x00, 0x00)},
    {"dark", qRgb(0x2B, 0x2B, 0x2B), qRgb(0xEE, 0xEE, 0xEE)},
    {"black", qRgb(0x00, 0x00, 0x00), qRgb(0xFF, 0xFF, 0xFF)},
    {"dark blue grey", qRgb(0x31, 0x36, 0x3B), qRgb(0xEF, 0xF0, 0xF1)},
    {"soft dark", qRgb(0x4A, 0x4A, 0x4A), qRgb(0xFF, 0xFF, 0xFF)},
    {"dark red", qRgb(0x60, 0x10, 0x10), qRgb(0xFF, 0xFF, 0xFF)},
};

void PrintTo(const PaletteCase &c, std::ostream *os) { *os << c.name; }

const RECTL textBox = {40, 20, 60, 40};

class PaletteTest : public gui::RecordingTest, public ::testing::WithParamInterface<PaletteCase> {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor(GetParam().window));
    palette.setColor(QPalette::WindowText, QColor(GetParam().text));
    QApplication::setPalette(palette);
    messageLog().behaviour = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
      RECTL all;
      WinQueryWindowRect(hwnd, &all);
      WinFillRect(hps, &all, SYSCLR_DIALOGBACKGROUND);
      WinFillRect(hps, &redBox, SYSCLR_ALERTTEXT);
      WinFillRect(hps, &textBox, SYSCLR_WINDOWSTATICTEXT);
      WinEndPaint(hps);
      return nullptr;
    };
    frame = createFrame(&client);
    showFrame(frame, 50, 50, 200, 120);
  }
  void TearDown() override {
    QApplication::setPalette(saved);
    RecordingTest::TearDown();
  }
  QRgb pixel(LONG x, LONG y) const {
    const QImage image = pmWidgetOf(client)->grab().toImage();
    return image.pixel(static_cast<int>(x), image.height() - 1 - static_cast<int>(y)) & 0xFFFFFF;
  }

  QPalette saved;
  HWND frame = NULLHANDLE, client = NULLHANDLE;
};

TEST_P(PaletteTest, TheWindowPaintsInThePaletteAndItsRedReads) {
  const PaletteCase &c = GetParam();
  EXPECT_EQ(pixel(100, 80), c.window & 0xFFFFFF);
  EXPECT_EQ(pixel(50, 30), c.text & 0xFFFFFF);
  const QColor red(pixel(20, 30));
  EXPECT_GE(pmContrastRatio(red, QColor(c.window)), 4.5) << red.name().toStdString();
  // Still a red: its red part leads, whichever way it was taken.
  EXPECT_GT(red.red(), red.green() + 0x40) << red.name().toStdString();
  EXPECT_EQ(red.green(), red.blue());
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest, ::testing::ValuesIn(paletteCases),
                         [](const auto &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The ratio itself, on the pairs whose values are published with the formula.
TEST(ContrastRatio, MatchesTheKnownPairs) {
  EXPECT_NEAR(pmContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(pmContrastRatio(Qt::white, Qt::white), 1.0, 0.001);
  EXPECT_NEAR(pmContrastRatio(QColor(0xFF, 0, 0), Qt::white), 4.0, 0.01);
  EXPECT_NEAR(pmContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// A window that clips its children is not repainted when only a child repaints (a click or a
// hover on a button): its paint would read what it shows anew without showing it.
class ChildRepaintTest : public gui::RecordingTest, public ::testing::WithParamInterface<ULONG> {};

TEST_P(ChildRepaintTest, ClippingWindowsStayOutOfTheirChildrensPaints) {
  const ULONG classStyle = GetParam();
  WinRegisterClass(1, "Test.Clipping", gui::recordingProc, classStyle, 0);
  ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
  HWND client = NULLHANDLE;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.Clipping", "Test", 0, NULLHANDLE,
                                  0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  HWND button = WinCreateWindow(client, WC_BUTTON, "OK", WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 28,
                                client, HWND_TOP, DID_OK, nullptr, nullptr);
  showFrame(frame, 50, 50, 280, 160);
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageLog().count(WM_PAINT) > 0; }));
  QTest::qWait(50);
  const int before = messageLog().count(WM_PAINT);
  pmWidgetOf(button)->repaint();
  QTest::qWait(50);
  if (classStyle & CS_CLIPCHILDREN)
    EXPECT_EQ(before, messageLog().count(WM_PAINT));
  else
    EXPECT_LT(before, messageLog().count(WM_PAINT));  // the control: Qt paints under it otherwise
}

INSTANTIATE_TEST_SUITE_P(ClassStyles, ChildRepaintTest,
                         ::testing::Values(CS_SIZEREDRAW, CS_SIZEREDRAW | CS_CLIPCHILDREN));

}  // namespace
