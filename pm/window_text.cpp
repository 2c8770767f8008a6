// Window texts: frame titles, entry field contents, button labels. What the program set
// reads back as the same bytes while unchanged; what the user typed reads back as UTF-8.
#include "pm/pm_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Qt shows "[*]" in a title as the modified mark unless doubled.
QString titleOf(const QString &text) {
  QString title = text;
  return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString shownText(const PmWindow *w) {
  switch (w->kind) {
    case PmKind::frame: return w->widget->windowTitle();
    case PmKind::entryField: return static_cast<const QLineEdit *>(w->widget)->text();
    case PmKind::button: return static_cast<const QPushButton *>(w->widget)->text();
    default: return w->textShown;
  }
}

}  // namespace

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->widget == nullptr) return FALSE;
  const QString plain = pmTextFromBytes(text);
  QString shown = plain;
  switch (w->kind) {
    case PmKind::frame:
      shown = titleOf(plain);
      w->widget->setWindowTitle(shown);
      break;
    case PmKind::entryField:
      pmSetFieldText(w, text);  // cut to the field's limit, and remembered
      return TRUE;
    case PmKind::button:
      shown = pmMnemonicText(plain);
      static_cast<QPushButton *>(w->widget)->setText(shown);
      break;
    case PmKind::menu: static_cast<QMenu *>(w->widget)->setTitle(pmMnemonicText(plain)); break;
    case PmKind::staticText: static_cast<QLabel *>(w->widget)->setText(plain); break;
    default: break;
  }
  pmRememberText(w, text, shown);
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PCH buffer) {
  const PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->widget == nullptr) {
    if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
    return 0;
  }
  return pmCopyOut(pmBytesOf(w, shownText(w)), bufferSize, buffer);
}
