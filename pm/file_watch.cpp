// Watches on files: a QFileSystemWatcher per owner on the file and the folder that holds it,
// each change posting WM_FILECHANGED.
//
// A watch on a file follows the file, not its name: once a save renames a new file over it,
// or it is deleted and made again, the watch is on a file that is gone. The folder's watch
// sees those changes to its names, and each one moves the file's watch to whatever bears the
// name now.
#include "pm/pm_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {

struct Watch {
  HWND owner;  // 0 when the slot is free
  QFileSystemWatcher *watcher;
  QString path;
};
constexpr int maxWatches = 4;
Watch watches[maxWatches];

Watch *find(HWND owner) {
  for (Watch &w : watches) {
    if (w.owner != NULLHANDLE && w.owner == owner) return &w;
  }
  return nullptr;
}

void stop(Watch *w) {
  delete w->watcher;
  *w = Watch{};
}

// Adds what exists and is not watched yet: the file, its folder, and for a link the folder of
// the file it leads to. Testing first keeps Qt from warning about a path that is not there.
void addMissing(Watch *w) {
  const QFileInfo file(w->path);
  QStringList wanted{file.absolutePath()};
  const QString target = file.canonicalFilePath();  // empty while the file is not there
  if (!target.isEmpty()) {
    wanted.append(w->path);
    wanted.append(QFileInfo(target).absolutePath());
  }
  const QStringList watched = w->watcher->files() + w->watcher->directories();
  for (const QString &path : wanted) {
    if (!watched.contains(path) && QFileInfo::exists(path)) w->watcher->addPath(path);
  }
}

// A change among the folder's names may have replaced the file: its watch is set again.
void folderChanged(Watch *w) {
  if (w->watcher->files().contains(w->path)) w->watcher->removePath(w->path);
  addMissing(w);
  pmPostOnce(w->owner, WM_FILECHANGED);
}

// A file that was deleted or renamed away has left the watch; its name may be taken again.
void fileChanged(Watch *w) {
  addMissing(w);
  pmPostOnce(w->owner, WM_FILECHANGED);
}

}  // namespace

BOOL WinWatchFile(HWND owner, PCSZ path) {
  if (pmWindow(owner) == nullptr || path == nullptr || path[0] == '\0') return FALSE;
  Watch *w = find(owner);
  if (w != nullptr) stop(w);
  for (int i = 0; w == nullptr && i < maxWatches; ++i) {
    if (watches[i].owner == NULLHANDLE) w = &watches[i];
  }
  if (w == nullptr) return FALSE;
  w->owner = owner;
  // The path's bytes as the file system has them.
  w->path = QFileInfo(QFile::decodeName(QByteArray(path))).absoluteFilePath();
  w->watcher = new QFileSystemWatcher;
  // The slot's address stays the watch's until it stops, which deletes the watcher first.
  QObject::connect(w->watcher, &QFileSystemWatcher::fileChanged, w->watcher,
                   [w](const QString &) { fileChanged(w); });
  QObject::connect(w->watcher, &QFileSystemWatcher::directoryChanged, w->watcher,
                   [w](const QString &) { folderChanged(w); });
  addMissing(w);
  if (w->watcher->directories().isEmpty()) {
    stop(w);
    return FALSE;
  }
  return TRUE;
}

BOOL WinStopWatchFile(HWND owner) {
  Watch *w = find(owner);
  if (w == nullptr) return FALSE;
  stop(w);
  return TRUE;
}

void pmStopWatchesOf(HWND hwnd) {
  Watch *w = find(hwnd);
  if (w != nullptr) stop(w);
}
