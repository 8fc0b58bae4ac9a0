#include "StartAtLogIn.h"

#include "Settings.h"
#include "ShellTexts.h"
#include "rWindows.h"

void ApplyStartWithWindows(const TSettings &ASettings)
{
    if (ASettings.FStartWithWindows)
        TrWindows::SetAppToStartWithWindows(ShellTexts::AppTitle, QString(), QString());
    else
        TrWindows::RemoveAppFromStartingWithWindows(ShellTexts::AppTitle);
}
