// Start at log-in following the setting: registered under the application
// title for the running program while the setting is on, removed otherwise.
// A switch by which the user turned the entry off on the desktop stays until
// the user ticks the box in the settings dialog.
#pragma once

struct TSettings;

// Writes or removes the entry at every call, so that the entry always
// follows the setting (and points at the program now running); a written
// entry keeps the desktop's switches and whatever else the user added.
// Raises ErException when the entry cannot be written or removed.
void ApplyStartWithWindows(const TSettings &ASettings);

// True when the entry exists and the user turned it off on the desktop
// (Hidden=true, X-GNOME-Autostart-enabled=false). False also when the
// entries cannot be read.
bool IsStartWithWindowsSwitchedOff();

// Writes the entry for the running program with the desktop's switches
// removed, so that it starts at log-in again. Raises ErException when the
// entry cannot be written.
void TurnStartWithWindowsOn();
