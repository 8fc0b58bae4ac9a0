/*
 * Ties the log-in entry to the program through ShellTexts::AppTitle, the key used by all three
 * functions; changing that text would leave an entry under the old title behind.
 */
#include "StartAtLogIn.h"

#include "Autostart.h"
#include "Processes.h"
#include "Settings.h"
#include "ShellTexts.h"
#include "rExceptions.h"
#include "rWindows.h"

void ApplyStartWithWindows(const TSettings &ASettings)
{
    if (ASettings.FStartWithWindows)
        TrWindows::SetAppToStartWithWindows(ShellTexts::AppTitle, QString(), QString());
    else
        TrWindows::RemoveAppFromStartingWithWindows(ShellTexts::AppTitle);
}

bool IsStartWithWindowsSwitchedOff()
{
    try {
        return platform::AutostartEntrySwitchedOff(ShellTexts::AppTitle.toStdString());
    } catch (const platform::AutostartError &) {
        // Entries that cannot be read count as not switched off, so the caller gets an answer
        // instead of an exception.
        return false;
    }
}

void TurnStartWithWindowsOn()
{
    try {
        platform::WriteAutostartEntry(ShellTexts::AppTitle.toStdString(), platform::CurrentProcessExecutable(), {},
                                      platform::AutostartSwitches::TurnOn);
    } catch (const platform::AutostartError &) {
        throw ErException(QStringLiteral(
            "SetAppToStartWithWindows failed, probably because write access to registry was not granted"));
    }
}
