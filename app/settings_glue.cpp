// kavrin.conf read at start and written by File > Preferences..., and put in force.
#include "app/settings_glue.h"

#include <cstdio>

#include "app/main_window.h"
#include "ui/clipboard.h"
#include "ui/modal.h"
#include "ui/preferences_window.h"

Settings programSettings = defaultSettings;

namespace {
char settingsPath[settingsPathSize];  // empty when there is no place for the file
}  // namespace

void readProgramSettings() {
  if (!settingsFilePath(settingsPath)) {
    settingsPath[0] = '\0';
    return;
  }
  readSettings(settingsPath, &programSettings, stderr);
}

void applyProgramSettings(HWND client) {
  clipboardClearSeconds = programSettings.clipboardClearSeconds;
  startIdleWatch(client);
  // A desktop without either bus simply never locks the program with it.
  pmWatchSessionLock(client, programSettings.lockWithSession ? TRUE : FALSE);
}

void editPreferences(HWND client) {
  Settings chosen = programSettings;
  if (!runPreferencesWindow(client, &chosen)) return;
  programSettings = chosen;
  applyProgramSettings(client);
  const SettingsWrite result = writeSettings(settingsPath, chosen);
  if (result == SettingsWrite::ok) return;
  char text[settingsPathSize + 160];
  snprintf(text, sizeof text,
           "The preferences could not be saved to %s: %s. They hold until KAVRIN ends.",
           settingsPath[0] != '\0' ? settingsPath : "kavrin.conf", settingsWriteText(result));
  showError(client, text);
}
