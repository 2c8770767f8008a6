// Telling the user why a change of the entry file failed.
#include "store/entry_commands.h"
#include "store/rewrite.h"
#include "ui/modal.h"

void showSaveError(HWND owner, int result) {
  if (result == ok) return;
  char text[400];
  rewriteResultText(result, text, sizeof text);
  showError(owner, text);
}
