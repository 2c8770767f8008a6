// Fitting a text into a width with "…" at its end, the tool tip that shows it whole, and the
// height a line of text takes.
#include "pm/pm_qt.h"

#include <QFontMetrics>
#include <cstring>

LONG pmElideText(HWND hwnd, PCSZ text, LONG width, PCH buffer, LONG bufferSize) {
  const QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr || text == nullptr || buffer == nullptr || bufferSize <= 0) return -1;
  const size_t length = std::strlen(text);
  const QString shown = pmTextFromBytes(text, length);
  // The painter of WM_PAINT draws with the widget's font, so its metrics are the ones that count.
  const QFontMetrics metrics(widget->font());
  if (metrics.horizontalAdvance(shown) <= width)
    return pmCopyOut(QByteArray(text), bufferSize, buffer);
  QByteArray bytes;
  if (pmIsUtf8(text, length)) {
    bytes = metrics.elidedText(shown, Qt::ElideRight, static_cast<int>(width)).toUtf8();
  } else {
    // Bytes shown as Latin-1 have no "…"; three dots keep the whole text Latin-1.
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    QString cut = shown;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut) + dots > width) cut.chop(1);
    bytes = cut.toLatin1() + "...";
  }
  if (bytes.size() >= bufferSize) return -1;
  return pmCopyOut(bytes, bufferSize, buffer);
}

BOOL pmSetToolTip(HWND hwnd, PCSZ text) {
  QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr) return FALSE;
  widget->setToolTip(pmTextFromBytes(text));
  return TRUE;
}

LONG pmLineHeight(HWND hwnd) {
  const QWidget *widget = pmWidgetOf(hwnd);
  if (widget == nullptr) return 0;
  return QFontMetrics(widget->font()).lineSpacing();
}
