// Timers: a QTimer per window and id that posts WM_TIMER, at most one pending at a time.
#include "pm/pm_qt.h"

#include <QTimer>

namespace {

struct Timer {
  HWND hwnd;  // 0 when the slot is free
  ULONG id;
  QTimer *qtTimer;
};
constexpr int maxTimers = 16;
Timer timers[maxTimers];

Timer *find(HWND hwnd, ULONG id) {
  for (Timer &t : timers) {
    if (t.hwnd != NULLHANDLE && t.hwnd == hwnd && t.id == id) return &t;
  }
  return nullptr;
}

// Deleting the QTimer also drops its connection; the zeroed slot counts as free again.
void stop(Timer *t) {
  delete t->qtTimer;
  *t = Timer{};
}

}  // namespace

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG milliseconds) {
  // Id 0 is refused because a return of 0 means failure.
  if (pmWindow(hwnd) == nullptr || id == 0) return 0;
  Timer *t = find(hwnd, id);
  // Searches only when the pair has no timer yet, ending at the first free slot; with 16 running,
  // a 17th pair gets 0.
  for (int i = 0; t == nullptr && i < maxTimers; ++i) {
    if (timers[i].hwnd == NULLHANDLE) t = &timers[i];
  }
  if (t == nullptr) return 0;
  // A pair already running keeps its QTimer and connection; start() below restarts the count with
  // the new interval.
  if (t->qtTimer == nullptr) {
    t->qtTimer = new QTimer;
    t->qtTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->qtTimer, &QTimer::timeout, t->qtTimer,
                     [hwnd, id] { pmPostTimer(hwnd, id); });
  }
  t->hwnd = hwnd;
  t->id = id;
  t->qtTimer->start(static_cast<int>(milliseconds));
  return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
  Timer *t = find(hwnd, id);
  if (t == nullptr) return FALSE;
  stop(t);
  return TRUE;
}

// Clears each slot of the window, whatever its id.
void pmStopTimersOf(HWND hwnd) {
  for (Timer &t : timers) {
    if (t.hwnd == hwnd) stop(&t);
  }
}
