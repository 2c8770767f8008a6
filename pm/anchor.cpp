// Start and end of the layer: the application object and the pieces that watch all windows.
#include "pm/pm_qt.h"

#include <QApplication>
#include <cstdlib>

void pmInstallInputGate();
void pmRemoveInputGate();

namespace {

QApplication *ownApplication = nullptr;  // created by WinInitialize, deleted by WinTerminate
bool layerReady = false;

bool isSet(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

void pmEnsureLayer() {
  if (layerReady || QApplication::instance() == nullptr) return;
  layerReady = true;
  // The program ends when its loop sees WM_QUIT, never because Qt saw a last window close.
  QApplication::setQuitOnLastWindowClosed(false);
  pmInstallInputGate();
  pmCreateWaker();
}

HAB WinInitialize(ULONG) {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "kavrin";
    static char *argv[] = {name, nullptr};
    ownApplication = new QApplication(argc, argv);
  }
  pmEnsureLayer();
  return 1;
}

BOOL WinTerminate(HAB hab) {
  // A clipboard manager would otherwise be handed the secret as the program ends.
  pmClearClipboardSecret(hab);
  pmDestroyAllWindows();  // widgets must not outlive the application object
  if (layerReady) {
    pmRemoveInputGate();
    pmDestroyWaker();
    layerReady = false;
  }
  delete ownApplication;
  ownApplication = nullptr;
  return TRUE;
}

BOOL pmDisplayAvailable() {
  return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") ? TRUE : FALSE;
}
