// Enabling. A disabled frame refuses keyboard and mouse but keeps its looks, its timers and
// its painting, which Qt's own disabling would not (it greys everything and drops the focus).
// So frames are disabled by a gate on the application's input instead; controls use Qt's.
#include "pm/pm_qt.h"

#include <QApplication>
#include <QEvent>

namespace {

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

class InputGate : public QObject {
 public:
  bool eventFilter(QObject *object, QEvent *event) override {
    if (!isInput(event->type()) || !object->isWidgetType()) return false;
    auto *frame = dynamic_cast<PmFrameWidget *>(static_cast<QWidget *>(object)->window());
    if (frame == nullptr) return false;
    const PmWindow *w = pmWindow(frame->frame);
    if (w == nullptr || w->enabled) return false;
    // An accepted override keeps the menu bar's mnemonics from firing as shortcuts.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
  }
};

InputGate *gate = nullptr;

}  // namespace

void pmInstallInputGate() {
  if (gate != nullptr) return;
  gate = new InputGate;
  QApplication::instance()->installEventFilter(gate);
}

void pmRemoveInputGate() {
  delete gate;  // a deleted filter removes itself
  gate = nullptr;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr) return FALSE;
  w->enabled = enable != FALSE;
  if (w->kind != PmKind::frame && w->kind != PmKind::client && w->widget != nullptr)
    w->widget->setEnabled(w->enabled);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  PmWindow *w = pmWindow(hwnd);
  return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  PmWindow *w = pmWindow(hwnd);
  return w != nullptr && w->widget != nullptr && w->widget->isVisible() ? TRUE : FALSE;
}
