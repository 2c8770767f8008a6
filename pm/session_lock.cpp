// The desktop session's lock, heard over D-Bus: logind's Lock signal for this process's
// session (system bus), and the freedesktop screen saver's ActiveChanged(true) (session bus).
// Either posts WM_SESSIONLOCKED to the window that asked.
#include "pm/pm_qt.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

namespace {
constexpr int askMilliseconds = 500;  // a system bus that does not answer is given up on

class SessionListener : public QObject {
  Q_OBJECT

 public:
  HWND owner = NULLHANDLE;
  QString sessionPath;  // logind's object of this process's session; empty when none

 public slots:
  void sessionLocked() { pmPostOnce(owner, WM_SESSIONLOCKED); }
  void screenSaverChanged(bool active) {
    if (active) sessionLocked();
  }
};

SessionListener *listener = nullptr;

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// The object path of this process's session, asked of logind; empty without logind.
QString ownSessionPath() {
  QDBusConnection system = QDBusConnection::systemBus();
  if (!system.isConnected()) return {};
  QDBusMessage ask = QDBusMessage::createMethodCall(
      logind, QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
  ask << static_cast<uint>(getpid());
  const QDBusMessage answer = system.call(ask, QDBus::Block, askMilliseconds);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return {};
  return answer.arguments().first().value<QDBusObjectPath>().path();
}

void disconnectAll() {
  if (listener == nullptr) return;
  if (!listener->sessionPath.isEmpty())
    QDBusConnection::systemBus().disconnect(logind, listener->sessionPath, sessionInterface,
                                            QStringLiteral("Lock"), listener,
                                            SLOT(sessionLocked()));
  QDBusConnection::sessionBus().disconnect(QString(), QString(), screenSaverInterface,
                                           QStringLiteral("ActiveChanged"), listener,
                                           SLOT(screenSaverChanged(bool)));
  delete listener;
  listener = nullptr;
}
}  // namespace

BOOL pmWatchSessionLock(HWND owner, BOOL watch) {
  disconnectAll();
  if (!watch) return TRUE;
  if (pmWindow(owner) == nullptr) return FALSE;
  listener = new SessionListener;
  listener->owner = owner;
  // Any sender and any path: desktops publish the screen saver under more than one.
  bool heard = QDBusConnection::sessionBus().connect(
      QString(), QString(), screenSaverInterface, QStringLiteral("ActiveChanged"), listener,
      SLOT(screenSaverChanged(bool)));
  listener->sessionPath = ownSessionPath();
  if (!listener->sessionPath.isEmpty())
    heard = QDBusConnection::systemBus().connect(logind, listener->sessionPath, sessionInterface,
                                                 QStringLiteral("Lock"), listener,
                                                 SLOT(sessionLocked())) ||
            heard;
  return heard ? TRUE : FALSE;
}

#include "session_lock.moc"
