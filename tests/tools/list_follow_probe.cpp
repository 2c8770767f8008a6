// The window program on an entry file, started as the program starts (runProgram), its list
// read from outside the program's own code while nothing is pressed, F5 least of all: for the
// Syncthing check, which changes the file on the other computer and lets Syncthing bring it.
//   list_follow_probe FILE NAME SECONDS
// Prints "ready" once the list shows the file's accounts (within SECONDS), then ends the program and exits 0 as
// soon as the list shows NAME; 1 when it has not within SECONDS, with the rows it shows; 3 when
// NAME was there from the start, which would prove nothing; 2 for a wrong command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "app/startup.h"

namespace {

constexpr int pollMilliseconds = 100;

// The number of rows in the main window's list; -1 while there is no list yet.
int rowCount() {
  if (listWindow == NULLHANDLE) return -1;
  return int(LONGFROMMR(WinSendMsg(listWindow, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
}

// Whether a row reads name; with print, every row goes to standard error.
bool listed(const char *name, bool print) {
  const int n = rowCount();
  bool found = false;
  for (int i = 0; i < n; i++) {
    char text[256] = "";
    WinSendMsg(listWindow, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof text), MPFROMP(text));
    if (strcmp(text, name) == 0) found = true;
    if (print) fprintf(stderr, "  row %d: %s\n", i, text);
  }
  return found;
}

void quit(int *status, int value) {
  *status = value;
  WinPostMsg(WinQueryWindow(listWindow, QW_PARENT), WM_QUIT, MPVOID, MPVOID);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 || atoi(argv[3]) <= 0) {
    fputs("usage: list_follow_probe FILE NAME SECONDS\n", stderr);
    return 2;
  }
  const char *name = argv[2];
  const qint64 limit = qint64(atoi(argv[3])) * 1000;
  // The program's start takes this application as its own.
  int qtArgc = 1;
  char *qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);

  int status = 1;
  bool ready = false;
  QElapsedTimer clock;  // from the start, then from "ready"
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!ready) {
      if (rowCount() <= 0) {
        if (!clock.hasExpired(limit)) return;
        fprintf(stderr, "list_follow_probe: the list never showed the file's accounts\n");
        quit(&status, 1);
        return;
      }
      ready = true;
      clock.start();
      if (listed(name, false)) {
        fprintf(stderr, "list_follow_probe: %s was listed from the start\n", name);
        quit(&status, 3);
        return;
      }
      puts("ready");
      fflush(stdout);
      return;
    }
    if (listed(name, false)) {
      quit(&status, 0);
    } else if (clock.hasExpired(limit)) {
      fprintf(stderr, "list_follow_probe: %s not listed after %s s; the list shows:\n", name,
              argv[3]);
      listed(name, true);
      quit(&status, 1);
    }
  });
  poll.start(pollMilliseconds);

  char program[] = "kavrin";
  char *programArgv[] = {program, argv[1], nullptr};
  runProgram(2, programArgv);
  return status;
}
