// The one message queue of the thread and the loops that read it.
//
// WinGetMsg waits inside Qt's event processing, so Qt's input, timers and painting run while
// the program waits. Qt also runs loops of its own (a message box's exec): a message posted
// meanwhile wakes Qt with an event, and when no WinGetMsg is the one waiting, that event
// delivers the queue right there. WM_QUIT is never delivered that way: it stays for the next
// WinGetMsg, which ends its loop.
#include "pm/pm_qt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace {

constexpr int queueSize = 256;
static_assert((queueSize & (queueSize - 1)) == 0, "the ring index wraps by masking");

QMSG queue[queueSize];
unsigned head = 0;   // next message to take
unsigned count = 0;  // messages waiting

// Nested WinGetMsg waits, innermost last, each with the Qt loop level it waits in.
constexpr int maxWaits = 64;
int waitLevels[maxWaits];
int waitCount = 0;

unsigned long procedureCalls = 0;  // every message a procedure got, to notice input during a wait
bool wakePending = false;
QObject *waker = nullptr;
QEvent::Type wakeType = QEvent::None;

ULONG messageTime() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<ULONG>(clock.elapsed());
}

QMSG &at(unsigned index) { return queue[(head + index) & (queueSize - 1)]; }

// A quit request belongs to the queue, not to the window it was posted to.
bool isLive(const QMSG &m) {
  return m.hwnd == NULLHANDLE || m.msg == WM_QUIT || pmWindow(m.hwnd) != nullptr;
}

// Takes the next message for a live window (or for no window), dropping the others.
bool take(QMSG *message) {
  while (count > 0) {
    const QMSG m = at(0);
    head = (head + 1) & (queueSize - 1);
    --count;
    if (isLive(m)) {
      *message = m;
      return true;
    }
  }
  return false;
}

void wake() {
  if (wakePending || waker == nullptr || QCoreApplication::instance() == nullptr) return;
  wakePending = true;
  QCoreApplication::postEvent(waker, new QEvent(wakeType));
}

bool innermostWaitIsHere() {
  return waitCount > 0 && waitLevels[waitCount - 1] == QThread::currentThread()->loopLevel();
}

// Delivers the queue while Qt runs a loop of its own; stops at WM_QUIT.
void drain() {
  while (count > 0 && !innermostWaitIsHere()) {
    if (at(0).msg == WM_QUIT) return;
    QMSG m;
    if (!take(&m)) return;
    WinDispatchMsg(1, &m);
  }
}

class QueueWaker : public QObject {
 public:
  bool event(QEvent *event) override {
    if (event->type() != wakeType) return QObject::event(event);
    wakePending = false;
    if (!innermostWaitIsHere()) drain();
    return true;
  }
};

}  // namespace

void pmCreateWaker() {
  if (waker != nullptr) return;
  wakeType = static_cast<QEvent::Type>(QEvent::registerEventType());
  waker = new QueueWaker;
  if (count > 0) wake();
}

void pmDestroyWaker() {
  delete waker;
  waker = nullptr;
  wakePending = false;
}

void pmWakeIfQueued() {
  if (count > 0) wake();
}

HMQ WinCreateMsgQueue(HAB, LONG) {
  pmEnsureLayer();
  return 1;
}

BOOL WinDestroyMsgQueue(HMQ) {
  head = 0;
  count = 0;
  return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PmWindow *w = pmWindow(hwnd);
  if (w == nullptr || w->procedure == nullptr) return nullptr;
  ++procedureCalls;
  return w->procedure(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (hwnd != NULLHANDLE && pmWindow(hwnd) == nullptr) return FALSE;
  if (count == queueSize) return FALSE;
  QMSG &m = at(count);
  m = QMSG{hwnd, msg, mp1, mp2, messageTime(), POINTL{0, 0}, 0};
  ++count;
  wake();
  return TRUE;
}

void pmPostTimer(HWND hwnd, ULONG id) {
  for (unsigned i = 0; i < count; ++i) {
    const QMSG &m = at(i);
    if (m.hwnd == hwnd && m.msg == WM_TIMER && SHORT1FROMMP(m.mp1) == id) return;
  }
  WinPostMsg(hwnd, WM_TIMER, MPFROMSHORT(static_cast<USHORT>(id)), MPVOID);
}

void pmPostOnce(HWND hwnd, ULONG msg) {
  for (unsigned i = 0; i < count; ++i) {
    const QMSG &m = at(i);
    if (m.hwnd == hwnd && m.msg == msg) return;
  }
  WinPostMsg(hwnd, msg, MPVOID, MPVOID);
}

void pmDropMessagesFor(HWND hwnd) {
  unsigned kept = 0;
  for (unsigned i = 0; i < count; ++i) {
    const QMSG m = at(i);
    if (m.hwnd != hwnd || m.msg == WM_QUIT) at(kept++) = m;
  }
  count = kept;
}

BOOL WinGetMsg(HAB, QMSG *message, HWND, ULONG, ULONG) {
  pmEnsureLayer();
  for (;;) {
    if (take(message)) {
      // Whatever is left must still move if the dispatch runs a loop of Qt's own.
      if (count > 0) wake();
      return message->msg == WM_QUIT ? FALSE : TRUE;
    }
    if (waitCount == maxWaits) {
      *message = QMSG{NULLHANDLE, WM_NULL, MPVOID, MPVOID, messageTime(), POINTL{0, 0}, 0};
      return TRUE;
    }
    const unsigned long callsBefore = procedureCalls;
    waitLevels[waitCount++] = QThread::currentThread()->loopLevel();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --waitCount;
    // Qt delivers input straight to the procedures while we wait; answering WM_NULL then
    // lets a loop that tests a flag (the modal runner's) see what a handler changed.
    if (count == 0 && procedureCalls != callsBefore) {
      *message = QMSG{NULLHANDLE, WM_NULL, MPVOID, MPVOID, messageTime(), POINTL{0, 0}, 0};
      return TRUE;
    }
  }
}

MRESULT WinDispatchMsg(HAB, QMSG *message) {
  if (message == nullptr || message->hwnd == NULLHANDLE) return nullptr;
  return WinSendMsg(message->hwnd, message->msg, message->mp1, message->mp2);
}
