// How long the program's windows have had no input: an application-wide filter notes the time
// of each key press and mouse event any of its windows (and the toolkit's dialogs) receives.
#include "pm/pm_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>

namespace {
QElapsedTimer sinceInput;  // restarted by each input; invalid until the watch starts

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin: return true;
    default: return false;
  }
}

class InputClock : public QObject {
 public:
  bool eventFilter(QObject *object, QEvent *event) override {
    if (object->isWidgetType() && isUserInput(event->type())) sinceInput.restart();
    return false;
  }
};
QPointer<InputClock> inputClock;
}  // namespace

ULONG pmIdleMilliseconds() {
  if (QApplication::instance() == nullptr) return 0;
  if (inputClock.isNull()) {
    inputClock = new InputClock;
    inputClock->setParent(QApplication::instance());
    QApplication::instance()->installEventFilter(inputClock);
    sinceInput.start();
  }
  return static_cast<ULONG>(sinceInput.elapsed());
}

void pmNoteInput() {
  if (sinceInput.isValid()) sinceInput.restart();
}
