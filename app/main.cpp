// KAVRIN: time-based one-time passwords for the accounts of one entry file.
#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "commands/merge_commands.h"
#include "store/entry.h"
#include "transfer/merge_list.h"
#include "ui/password_window.h"
#include "vault/memory_guard.h"

int main(int argc, char **argv) {
  // Before any secret is read; what it cannot do leaves the program working as it did.
  const SecretRegion secrets[] = {{passwordText, sizeof passwordText},
                                  {repeatText, sizeof repeatText},
                                  {&entryTable, sizeof entryTable},
                                  {&mergeList, sizeof mergeList}};
  guardSecretMemory(secrets, 4);
  int status = 0;
  if (answerCommandLine(argc, argv, &status)) return status;
  // The toolkit would abort without a word; say what is missing and how to get on.
  if (!pmDisplayAvailable()) {
    fputs(
        "kavrin: no display found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "Start it on a desktop, or under a virtual X server:\n"
        "  xvfb-run -a tools/run.sh totp.txt\n",
        stderr);
    return 1;
  }
  return runProgram(argc, argv);
}
