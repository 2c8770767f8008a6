// Telling the user why a change of the entry file failed.
#include "commands/save_error.h"
#include "ui/modal.h"

void showSaveError(HWND owner, RewriteResult result) {
  if (result == RewriteResult::ok) return;
  char text[400];
  rewriteResultText(result, text, sizeof text);
  showError(owner, text);
}
