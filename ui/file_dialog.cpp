// Asking for a file in the platform's file dialog.
#include "ui/file_dialog.h"

#include <cstdio>
#include <cstring>

// Fills a zeroed FILEDLG from the question and copies the chosen name out only after OK, so path
// keeps its old content whenever false is returned.
bool askForFile(HWND owner, const FileQuestion &question, char path[CCHMAXPATH]) {
  FILEDLG dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.fl = (question.save ? FDS_SAVEAS_DIALOG : FDS_OPEN_DIALOG) | FDS_CENTER;
  dialog.pszTitle = question.title;
  dialog.pszIType = question.types;
  if (question.proposed != nullptr)
    snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", question.proposed);
  dialog.pfnRefuse = question.refuse;
  if (WinFileDlg(HWND_DESKTOP, WinQueryWindow(owner, QW_PARENT), &dialog) == NULLHANDLE ||
      dialog.lReturn != DID_OK)
    return false;
  // The copy below moves CCHMAXPATH bytes whatever the name's length, so the source array must be
  // exactly that long.
  static_assert(sizeof dialog.szFullFile == CCHMAXPATH);
  memcpy(path, dialog.szFullFile, CCHMAXPATH);
  return true;
}
