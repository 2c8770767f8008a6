// The mouse pointer: the system shapes as fixed handles, shown through Qt's override cursor.
// Setting it processes no events, so that no queued message runs during a key derivation;
// under X the shape shows at once all the same.
#include "pm/pm_qt.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

constexpr HPOINTER arrowPointer = 0x30000 + SPTR_ARROW;
constexpr HPOINTER waitPointer = 0x30000 + SPTR_WAIT;

// The pointers set, the plain arrow (no override) at the bottom.
constexpr int maxDepth = 8;
HPOINTER shown[maxDepth] = {arrowPointer};
int depth = 1;

Qt::CursorShape shapeOf(HPOINTER pointer) {
  return pointer == waitPointer ? Qt::WaitCursor : Qt::ArrowCursor;
}

}  // namespace

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL) {
  if (id == SPTR_ARROW) return arrowPointer;
  if (id == SPTR_WAIT) return waitPointer;
  return NULLHANDLE;
}

HPOINTER WinQueryPointer(HWND) { return shown[depth - 1]; }

BOOL WinSetPointer(HWND, HPOINTER pointer) {
  if (pointer != arrowPointer && pointer != waitPointer) return FALSE;
  if (pointer == shown[depth - 1]) return TRUE;
  // Putting back the pointer that was there before undoes the last change.
  if (depth > 1 && pointer == shown[depth - 2]) {
    QGuiApplication::restoreOverrideCursor();
    --depth;
    return TRUE;
  }
  if (depth == maxDepth) {
    QGuiApplication::changeOverrideCursor(QCursor(shapeOf(pointer)));
    shown[depth - 1] = pointer;
    return TRUE;
  }
  QGuiApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
  shown[depth++] = pointer;
  return TRUE;
}
