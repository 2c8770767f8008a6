// Fonts larger than the window's: the window's own font at a percentage of its size, for a
// text that must read from across the desk.
#include "pm/pm_qt.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

QFont pmScaledFont(const QFont &font, LONG percent) {
  QFont scaled = font;
  if (percent <= 0 || percent == 100) return scaled;
  // A font given in pixels has no point size; either way the size keeps its unit.
  if (font.pointSizeF() > 0)
    scaled.setPointSizeF(font.pointSizeF() * double(percent) / 100.0);
  else if (font.pixelSize() > 0)
    scaled.setPixelSize(int(font.pixelSize() * percent / 100));
  return scaled;
}

BOOL pmQueryTextSize(HWND hwnd, PCSZ text, LONG percent, LONG *width, LONG *lineHeight) {
  const QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr || text == nullptr || percent <= 0) return FALSE;
  const QFontMetrics metrics(pmScaledFont(widget->font(), percent));
  if (width != nullptr) *width = metrics.horizontalAdvance(pmTextFromBytes(text));
  // As GpiQueryFontMetrics answers inside a paint: the baseline extent and the leading.
  if (lineHeight != nullptr)
    *lineHeight = metrics.ascent() + metrics.descent() + std::max(0, metrics.leading());
  return TRUE;
}
