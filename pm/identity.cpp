// The program's name and icon as the desktop sees them.
#include <QApplication>
#include <QFile>
#include <QIcon>

#include "pm/pm_qt.h"

// The compiled-in icon lies in a static library: naming it here is what links it in. At file
// scope, since the macro declares the resource's function where it stands.
static void registerCompiledInIcon() { Q_INIT_RESOURCE(kavrin_icon); }

BOOL pmSetDesktopIdentity(HAB, PCSZ desktopId, PCSZ iconName) {
  if (QApplication::instance() == nullptr || desktopId == nullptr || iconName == nullptr)
    return FALSE;
  // Wayland compositors match the windows to their menu entry by this name alone; under X11
  // the entry's StartupWMClass does, against the executable's name.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopId));
  // The theme's icon follows the user's theme and sizes; run from the build tree nothing is
  // installed, and the copy compiled in still gives the windows an icon.
  const QString name = QString::fromUtf8(iconName);
  QIcon icon = QIcon::fromTheme(name);
  if (icon.isNull()) {
    registerCompiledInIcon();
    const QString compiledIn = QStringLiteral(":/icons/") + name + QStringLiteral(".png");
    if (!QFile::exists(compiledIn)) return FALSE;
    icon = QIcon(compiledIn);
  }
  QApplication::setWindowIcon(icon);
  return TRUE;
}
