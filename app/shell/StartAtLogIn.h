// Start at log-in following the setting: registered under the application
// title for the running program while the setting is on, removed otherwise.
#pragma once

struct TSettings;

// Writes or removes the entry at every call, so that the entry always
// follows the setting (and points at the program now running). Raises
// ErException when the entry cannot be written or removed.
void ApplyStartWithWindows(const TSettings &ASettings);
