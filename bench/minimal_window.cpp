// The reference for the start-up time: a bare Qt window with a menu bar over a list of 100
// names, the least any program showing that list can cost. With KAVRIN_EXIT_AFTER_FIRST_PAINT=1
// it quits as soon as its list has painted once, as the program does for the same measurement.
#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace {

// Quits the event loop after the first paint of the watched widget has been handled.
class FirstPaintQuit : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle("minimal window");
  QMenu *file = window.menuBar()->addMenu("&File");
  file->addAction("E&xit", qApp, &QCoreApplication::quit);
  window.menuBar()->addMenu("&Edit")->addAction("&New...");
  auto *list = new QListWidget(&window);
  for (int i = 1; i <= 100; i++) list->addItem(QString("Account %1").arg(i));
  window.setCentralWidget(list);
  window.resize(320, 400);

  FirstPaintQuit quitter;
  const char *exitAfterPaint = std::getenv("KAVRIN_EXIT_AFTER_FIRST_PAINT");
  if (exitAfterPaint != nullptr && std::strcmp(exitAfterPaint, "1") == 0)
    list->viewport()->installEventFilter(&quitter);
  window.show();
  return application.exec();
}
