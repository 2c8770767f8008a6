// Painting inside WM_PAINT, in the windows' coordinates: origin at the lower-left corner,
// y upward, rectangles exclusive at the right and top edges.
#include "pm/pm_qt.h"

#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The painter is borrowed from pmPaintWindow's stack and is valid only until that call returns.
struct PaintContext {
  HPS hps;
  HWND hwnd;
  QPainter *painter;
  int height;    // of the window, to turn y upward into Qt's y downward
  QRect update;  // in Qt's coordinates
};

PaintContext current{};  // the paint under way; hps 0 when none
// Each paint takes a new handle, so one kept from an earlier paint no longer matches and is
// refused.
HPS nextHps = 0x20000;

struct Colour {
  LONG index;
  QRgb rgb;
};
const Colour colours[] = {
    {CLR_WHITE, qRgb(0xFF, 0xFF, 0xFF)},    {CLR_BLACK, qRgb(0x00, 0x00, 0x00)},
    {CLR_BLUE, qRgb(0x00, 0x00, 0xFF)},     {CLR_RED, qRgb(0xFF, 0x00, 0x00)},
    {CLR_DARKGRAY, qRgb(0x80, 0x80, 0x80)}, {CLR_PALEGRAY, qRgb(0xCC, 0xCC, 0xCC)},
};

struct PaletteColour {
  LONG index;
  QPalette::ColorRole role;
};
const PaletteColour paletteColours[] = {
    {SYSCLR_WINDOWSTATICTEXT, QPalette::WindowText},
    {SYSCLR_DIALOGBACKGROUND, QPalette::Window},
};

// The palette of the window being painted, which follows the desktop's; the application's
// outside a paint.
QPalette paletteNow() {
  const QWidget *widget = current.hps != NULLHANDLE ? pmWidgetOf(current.hwnd) : nullptr;
  return widget != nullptr ? widget->palette() : QGuiApplication::palette();
}

// Tries the computed alert colour, then the palette, then the fixed colours. An unknown index
// leaves *colour untouched, which pmColour relies on for its black default.
bool colourOf(LONG index, QColor *colour) {
  const QPalette palette = paletteNow();
  if (index == SYSCLR_ALERTTEXT) {
    *colour = pmReadableRed(palette.color(QPalette::Active, QPalette::Window));
    return true;
  }
  for (const PaletteColour &c : paletteColours) {
    if (c.index != index) continue;
    *colour = palette.color(QPalette::Active, c.role);
    return true;
  }
  for (const Colour &c : colours) {
    if (c.index != index) continue;
    *colour = QColor(c.rgb);
    return true;
  }
  return false;
}

// The gate for every drawing call: only the innermost paint's handle gives a painter. During a
// nested paint the outer handle is refused until the inner one has returned.
QPainter *painterOf(HPS ps) {
  return ps != NULLHANDLE && ps == current.hps ? current.painter : nullptr;
}

// Uses the current paint's height, so callers check painterOf first. In a window 100 high, yBottom
// 10 and yTop 30 become Qt top 70 and height 20.
QRect toQt(const RECTL &r) {
  return QRect(static_cast<int>(r.xLeft), current.height - static_cast<int>(r.yTop),
               static_cast<int>(r.xRight - r.xLeft), static_cast<int>(r.yTop - r.yBottom));
}

// DT_LEFT and DT_TOP are 0 and cannot be tested for, so they are what remains when no other flag
// is set. DT_CENTER wins over DT_RIGHT, and DT_VCENTER over DT_BOTTOM.
int alignmentOf(ULONG flags) {
  int alignment = Qt::AlignLeft;
  if (flags & DT_CENTER)
    alignment = Qt::AlignHCenter;
  else if (flags & DT_RIGHT)
    alignment = Qt::AlignRight;
  if (flags & DT_VCENTER)
    alignment |= Qt::AlignVCenter;
  else if (flags & DT_BOTTOM)
    alignment |= Qt::AlignBottom;
  else
    alignment |= Qt::AlignTop;
  return alignment;
}

}  // namespace

void pmPaintWindow(HWND hwnd, QWidget *widget, const QRect &updateRect) {
  QPainter painter(widget);
  // Saved and put back after the message, so that a paint started inside another one leaves the
  // outer context as it was.
  const PaintContext outer = current;
  current = PaintContext{nextHps++, hwnd, &painter, widget->height(), updateRect};
  // Must be sent, not posted: the painter exists only during this call.
  WinSendMsg(hwnd, WM_PAINT, MPVOID, MPVOID);
  current = outer;
}

// Starts nothing itself; it hands out the handle pmPaintWindow made, and only to the window being
// painted.
HPS WinBeginPaint(HWND hwnd, HPS, RECTL *update) {
  if (current.hps == NULLHANDLE || current.hwnd != hwnd) return NULLHANDLE;
  if (update != nullptr) {
    // The reverse of toQt. The lower edge comes from top plus height, because QRect::bottom() is
    // one less: top 70 and height 20 in a window 100 high give yBottom 10 and yTop 30.
    const QRect &r = current.update;
    *update = RECTL{r.left(), current.height - (r.top() + r.height()), r.left() + r.width(),
                    current.height - r.top()};
  }
  return current.hps;
}

// Only checks the handle; the painter and its context end in pmPaintWindow.
BOOL WinEndPaint(HPS ps) { return painterOf(ps) != nullptr ? TRUE : FALSE; }

BOOL WinFillRect(HPS ps, const RECTL *rectangle, LONG colour) {
  QPainter *painter = painterOf(ps);
  QColor fill;
  if (painter == nullptr || rectangle == nullptr || !colourOf(colour, &fill)) return FALSE;
  painter->fillRect(toQt(*rectangle), fill);
  return TRUE;
}

// The background colour is not painted: the windows fill their rectangles before drawing.
LONG WinDrawText(HPS ps, LONG length, PCSZ text, RECTL *rectangle, LONG foreground, LONG,
                 ULONG flags) {
  QPainter *painter = painterOf(ps);
  QColor pen;
  if (painter == nullptr || text == nullptr || rectangle == nullptr || !colourOf(foreground, &pen))
    return 0;
  // With a length given, the text needs no NUL but must have that many bytes. The answer counts
  // bytes, not characters.
  const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  painter->setPen(pen);
  painter->drawText(toQt(*rectangle), alignmentOf(flags) | Qt::TextSingleLine,
                    pmTextFromBytes(text, count));
  return static_cast<LONG>(count);
}

BOOL pmSetPaintFontSize(HPS ps, LONG percent) {
  QPainter *painter = painterOf(ps);
  const QWidget *widget = pmWidgetOf(current.hwnd);
  if (painter == nullptr || widget == nullptr || percent <= 0) return FALSE;
  // Scaled from the window's font, not the painter's present one, so calls do not add up: 150 and
  // then 100 gives the window's own size again.
  painter->setFont(pmScaledFont(widget->font(), percent));
  return TRUE;
}

BOOL GpiQueryFontMetrics(HPS ps, LONG size, FONTMETRICS *metrics) {
  QPainter *painter = painterOf(ps);
  if (painter == nullptr || metrics == nullptr || size <= 0) return FALSE;
  const QFontMetrics fm = painter->fontMetrics();
  FONTMETRICS m{};
  m.lMaxAscender = fm.ascent();
  m.lMaxDescender = fm.descent();
  m.lMaxBaselineExt = fm.ascent() + fm.descent();
  // A font may report a negative leading, which is answered as 0.
  m.lExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
  m.lInternalLeading = 0;
  m.lEmHeight = fm.ascent() + fm.descent();
  m.lXHeight = fm.xHeight();
  m.lLowerCaseAscent = fm.xHeight();
  m.lLowerCaseDescent = fm.descent();
  m.lAveCharWidth = fm.averageCharWidth();
  m.lMaxCharInc = fm.maxWidth();
  // Copies no more than the caller's size, so a shorter buffer gets only the leading fields, and
  // the tail of a longer one stays untouched.
  std::memcpy(metrics, &m,
              static_cast<size_t>(size) < sizeof m ? static_cast<size_t>(size) : sizeof m);
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL *rectangle, BOOL) {
  QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr) return FALSE;
  if (rectangle == nullptr) {
    widget->update();
  } else {
    // Turned over with this widget's own height instead of through toQt, whose height belongs to
    // the paint under way and is 0 outside one.
    const int height = widget->height();
    widget->update(QRect(static_cast<int>(rectangle->xLeft),
                         height - static_cast<int>(rectangle->yTop),
                         static_cast<int>(rectangle->xRight - rectangle->xLeft),
                         static_cast<int>(rectangle->yTop - rectangle->yBottom)));
  }
  return TRUE;
}

QColor pmColour(LONG index) {
  QColor colour(Qt::black);
  colourOf(index, &colour);
  return colour;
}

// WCAG 2's relative luminance and contrast ratio, over sRGB.
double pmLuminance(const QColor &colour) {
  const auto linear = [](double c) {
    // Undoes the sRGB curve for a channel from 0 to 1, so that the weighted sum runs from 0 for
    // black to 1 for white.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

double pmContrastRatio(const QColor &a, const QColor &b) {
  const double la = pmLuminance(a), lb = pmLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pure red, taken toward black on a background where black reads better than white, toward
// white otherwise, until it reaches 4.5:1. The end of either way (black or white) reaches it
// on the side chosen, since one of the two is at least 4.58:1 from any colour.
QColor pmReadableRed(const QColor &background) {
  constexpr double wanted = 4.5;
  const bool darker =
      pmContrastRatio(background, Qt::black) >= pmContrastRatio(background, Qt::white);
  const QColor end = darker ? QColor(Qt::black) : QColor(Qt::white);
  constexpr int steps = 64;
  QColor red(0xFF, 0x00, 0x00);
  // The last step has t = 1, exactly the end colour. On white, pure red has only about 4.0:1; the
  // loop stops at i = 5, with red at 59/64 and about 4.6:1. On black, pure red passes at i = 0
  // with about 5.25:1.
  for (int i = 0; i <= steps; i++) {
    const double t = static_cast<double>(i) / steps;
    red =
        QColor::fromRgbF(static_cast<float>(1.0 + (end.redF() - 1.0) * t),
                         static_cast<float>(end.greenF() * t), static_cast<float>(end.blueF() * t));
    if (pmContrastRatio(red, background) >= wanted) break;
  }
  return red;
}
