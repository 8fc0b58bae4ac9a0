// The checks before the main window starts polling: that no other copy of
// the program runs, and that the download folder exists (with the loop
// through the settings dialog until it does or the user gives up).
#pragma once

#include "Notifier.h"
#include "Questions.h"

#include <QString>
#include <QtGlobal>

#include <functional>

enum class TSystemState : quint8 { Unknown = 0, OK = 1, Terminate = 2, Runnable = 3, Recheck = 4 };

// What the checks ask of the main window.
class IStartupHost
{
public:
    virtual ~IStartupHost() = default;
    // Loads the settings and applies them.
    virtual void doReadSettings() = 0;
    // The download folder the settings name now.
    virtual QString ActiveDownloadFolder() const = 0;
    // Whether that is the system's standard download folder (which the
    // checks may make) rather than one the user chose.
    virtual bool UsesStandardDownloadFolder() const = 0;
    // The modal settings dialog.
    virtual void doShowSettings() = 0;
    virtual IQuestions &Questions() = 0;
    virtual INotifier &Notifier() = 0;
    // Asks the application to end once its message loop runs.
    virtual void Terminate() = 0;
};

class TStartupChecks
{
public:
    static constexpr int AnotherInstanceWaitMs = 5000;

    explicit TStartupChecks(IStartupHost &AHost);

    // True when another copy runs; it has then logged "Another instance is
    // running, exiting", told the user, waited and asked the application to
    // end.
    bool doIsAnotherInstanceRunning();

    // Repeats reading the settings and doVerifySystem until the outcome is
    // OK or Runnable (returned) or Terminate (the application is asked to
    // end, Terminate returned).
    TSystemState doIsSystemStateBad();

    // One pass: OK when the download folder exists (a link to a folder
    // counts). The system's standard download folder, when missing, is made
    // (logged, and the user told once) and gives OK too. Otherwise asks
    // whether to name another folder now, for the standard folder with the
    // reason it could not be made: Yes closes the splash window, shows the
    // settings dialog and gives Recheck; any other answer gives Terminate.
    TSystemState doVerifySystem();

    // Whether another copy of this program runs: the lock every copy takes
    // at load is held by another process, or another live process of the
    // same user runs an executable of the same file name (without regard to
    // case) that started before this one. Copies started at the same moment
    // leave exactly one running: the one holding the lock. A lock that
    // cannot be created counts for nothing (it is logged); the process list
    // then decides alone, and of copies started in the same clock tick the
    // one with the lower process id goes on.
    static bool IsAnotherCopyRunning();

    // The test used by doIsAnotherInstanceRunning (IsAnotherCopyRunning by
    // default).
    void setAnotherCopyProbe(std::function<bool()> AProbe) { FAnotherCopyProbe = std::move(AProbe); }
    // How the main thread waits before a second copy ends (blocking it by
    // default).
    void setWait(std::function<void(int)> AWait) { FWait = std::move(AWait); }

private:
    IStartupHost &FHost;
    std::function<bool()> FAnotherCopyProbe;
    std::function<void(int)> FWait;
};
