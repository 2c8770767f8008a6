// Passwords and secrets from the user. A password comes from the terminal itself (/dev/tty),
// so that standard input stays free for data, with the echo off; or, when a script says so,
// from standard input. Never from an argument or the environment: both are visible to other
// users' processes. Everything is read byte by byte, so that nothing after the line is taken
// from standard input before the command reads it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "otp/wipe.h"

namespace {
// One line from fd into text without its CR LF or LF. 1 for a line, 0 at once at the end of
// the input, -1 when it does not fit in size - 1 (the rest of the line is read and dropped).
int readLine(int fd, char *text, size_t size) {
  size_t length = 0;
  bool tooLong = false, any = false;
  for (;;) {
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    if (length + 1 < size)
      text[length++] = c;
    else
      tooLong = true;
  }
  if (length > 0 && text[length - 1] == '\r') length--;
  text[length] = '\0';
  if (tooLong) {
    wipeBytes(text, size);
    return -1;
  }
  return any ? 1 : 0;
}

// The terminal's settings while its echo is off, for the signal handler to put back: Ctrl-C at
// a prompt must not leave the user's shell typing blind.
termios savedSettings;
volatile sig_atomic_t quietFd = -1;
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreAndEnd(int signal) {
  if (quietFd >= 0) tcsetattr(quietFd, TCSANOW, &savedSettings);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// A line typed on the terminal fd with the echo off; the echo comes back on whatever happens.
int readHidden(int fd, const char *prompt, char *text, size_t size) {
  const bool isTerminal = tcgetattr(fd, &savedSettings) == 0;
  struct sigaction ending {}, previous[4];
  static_assert(sizeof previous / sizeof previous[0] == sizeof endingSignals / sizeof(int));
  ending.sa_handler = restoreAndEnd;
  if (isTerminal) {
    quietFd = fd;
    for (int i = 0; i < 4; i++) sigaction(endingSignals[i], &ending, &previous[i]);
    termios quiet = savedSettings;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  if (write(fd, prompt, strlen(prompt)) < 0) { /* the prompt is a courtesy */ }
  const int result = readLine(fd, text, size);
  if (isTerminal) {
    tcsetattr(fd, TCSAFLUSH, &savedSettings);
    quietFd = -1;
    for (int i = 0; i < 4; i++) sigaction(endingSignals[i], &previous[i], nullptr);
  }
  return result;
}
}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool outputIsSharedFile() {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

bool readSecretLine(const Request &, const char *prompt, char *text, size_t size) {
  const int result = inputIsTerminal() ? readHidden(STDIN_FILENO, prompt, text, size)
                                       : readLine(STDIN_FILENO, text, size);
  return result == 1;
}

namespace {
// A password into text (size bytes) from standard input or the terminal; noTerminal says what
// is missing when there is no terminal to ask on.
int readPasswordInto(const Request &request, const char *prompt, char *text, size_t size,
                     const char *noTerminal) {
  int result = 0;
  if ((request.options & optPasswordStdin) != 0) {
    result = readLine(STDIN_FILENO, text, size);
  } else {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
      complain("%s", noTerminal);
      return exitUsage;
    }
    result = readHidden(tty, prompt, text, size);
    close(tty);
  }
  if (result == 0) {
    complain("no password was given");
    return exitUsage;
  }
  if (result < 0) {
    complain("the password is longer than %d characters", int(size - 1));
    return exitUsage;
  }
  return exitOk;
}
}  // namespace

int readPassword(const Request &request, const char *prompt, char password[passwordSize]) {
  return readPasswordInto(request, prompt, password, passwordSize, noTerminalForMasterText);
}

int readCopyPassword(const Request &request, const char *prompt, char password[passwordSize]) {
  return readPasswordInto(request, prompt, password, passwordSize, noTerminalForCopyText);
}

int readBackupPassword(const Request &request, const char *prompt,
                       char text[backupPasswordSize]) {
  return readPasswordInto(request, prompt, text, backupPasswordSize, noTerminalForBackupText);
}
