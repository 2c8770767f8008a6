#pragma once
// Asking for a file in the platform's file dialog, over the main window.
#include "pm/pm.h"

struct FileQuestion {
  bool save;  // a file to write (Save As) rather than one to read (Open)
  PCSZ title;
  PCSZ types;     // the name filter, as "Pictures (*.png *.jpg *.jpeg)"
  PCSZ proposed;  // the name offered, or nullptr
  // nullptr, or a check of the file chosen: a text returned says why it may not be taken, and
  // the dialog shows it and stays open.
  PCSZ (*refuse)(PCSZ path) = nullptr;
};

// The dialog centred over the main window (owner: its client). True with the full path of the
// file chosen in path; false when the user cancelled or no dialog could be shown.
bool askForFile(HWND owner, const FileQuestion &question, char path[CCHMAXPATH]);
