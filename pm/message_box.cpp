// Message boxes on QMessageBox, modal to the application and centred over the owner's frame.
#include "pm/pm_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

namespace {

PmMessageBoxRecord lastBox{};

struct Buttons {
  ULONG style;
  QMessageBox::StandardButton first, second;  // second NoButton when there is one button
};
const Buttons buttonStyles[] = {
    {MB_OK, QMessageBox::Ok, QMessageBox::NoButton},
    {MB_OKCANCEL, QMessageBox::Ok, QMessageBox::Cancel},
    {MB_YESNO, QMessageBox::Yes, QMessageBox::No},
};

struct Icon {
  ULONG style;
  QMessageBox::Icon icon;
};
const Icon icons[] = {
    {MB_QUERY, QMessageBox::Question},
    {MB_WARNING, QMessageBox::Warning},
    {MB_INFORMATION, QMessageBox::Information},
    {MB_ERROR, QMessageBox::Critical},
};

struct Answer {
  QMessageBox::StandardButton button;
  ULONG mbid;
};
const Answer answers[] = {
    {QMessageBox::Ok, MBID_OK},
    {QMessageBox::Cancel, MBID_CANCEL},
    {QMessageBox::Yes, MBID_YES},
    {QMessageBox::No, MBID_NO},
};

QMessageBox::Icon iconOf(ULONG style) {
  for (const Icon &i : icons) {
    if ((style & 0x00F0) == i.style) return i.icon;
  }
  return QMessageBox::NoIcon;
}

ULONG answerOf(QMessageBox::StandardButton button) {
  for (const Answer &a : answers) {
    if (a.button == button) return a.mbid;
  }
  return MBID_ERROR;
}

}  // namespace

// Over the middle of the owner's window, or of the screen, and wholly on the screen. The
// box knows its size only once shown, which is after Qt placed it by a guessed one; without
// a window manager nobody else would put it right.
void pmCentreOver(QWidget *box, const QWidget *owner) {
  const QScreen *screen = owner != nullptr ? owner->screen() : box->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  const QPoint middle =
      owner != nullptr && owner->isVisible() ? owner->frameGeometry().center() : area.center();
  const QRect outer = box->frameGeometry();
  QPoint at = middle - QPoint(outer.width() / 2, outer.height() / 2);
  if (!area.isEmpty()) {
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
  }
  box->move(at);  // the outer frame's top left, as for every top-level window
}

const PmMessageBoxRecord &pmLastMessageBox() { return lastBox; }

ULONG WinMessageBox(HWND, HWND owner, PCSZ text, PCSZ title, ULONG, ULONG style) {
  pmEnsureLayer();
  const Buttons *buttons = nullptr;
  for (const Buttons &b : buttonStyles) {
    if ((style & 0x000F) == b.style) buttons = &b;
  }
  if (buttons == nullptr) return MBID_ERROR;
  // A lock under way: the answer Esc would give, without a box.
  if (pmDialogsCancelled())
    return answerOf(buttons->second != QMessageBox::NoButton ? buttons->second : buttons->first);

  QWidget *ownerWidget = pmWidgetOf(owner);
  QMessageBox box(ownerWidget != nullptr ? ownerWidget->window() : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon(iconOf(style));
  box.setWindowTitle(pmTextFromBytes(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(pmTextFromBytes(text));
  QAbstractButton *first = box.addButton(buttons->first);
  QAbstractButton *second =
      buttons->second != QMessageBox::NoButton ? box.addButton(buttons->second) : nullptr;
  box.setDefaultButton(
      static_cast<QPushButton *>((style & MB_DEFBUTTON2) && second != nullptr ? second : first));
  // Esc or closing the box: the refusing button when there is one, else OK.
  box.setEscapeButton(second != nullptr ? second : first);

  lastBox = PmMessageBoxRecord{lastBox.count + 1, box.windowTitle(), box.text(), style, 0};
  pmWakeIfQueued();  // messages keep moving while the box's own loop runs
  // Active at once, as a frame is, so that the keyboard is in the box before its loop runs.
  box.show();
  pmCentreOver(&box, ownerWidget != nullptr ? ownerWidget->window() : nullptr);
  box.activateWindow();
  QApplication::setActiveWindow(&box);
  box.exec();
  // As on the platform, the owner's window is active again once the box is gone, and its
  // focus control has the keyboard; without a window manager nobody else would do it.
  if (ownerWidget != nullptr && ownerWidget->window()->isVisible())
    QApplication::setActiveWindow(ownerWidget->window());
  const ULONG answer = answerOf(box.standardButton(box.clickedButton()));
  lastBox.answer = answer;
  return answer;
}
