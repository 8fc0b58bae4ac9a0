/*
 * Decides at start-up whether this process may go on. doIsAnotherInstanceRunning asks a
 * replaceable probe and, when it finds a copy, notifies, waits and terminates. doIsSystemStateBad
 * alternates between reading the settings and doVerifySystem, which may open the settings dialog.
 * Settings, questions, notifications and termination are reached through IStartupHost.
 */
#include "StartupChecks.h"

#include "rPaths.h"
#include "AppConstants.h"
#include "Processes.h"
#include "ShellTexts.h"
#include "SplashForm.h"
#include "rLogger.h"
#include "rTypesHelpers.h"
#include "rWindows.h"

#include <QFileInfo>
#include <QThread>

TStartupChecks::TStartupChecks(IStartupHost &AHost)
    : FHost(AHost)
    , FAnotherCopyProbe(&TStartupChecks::IsAnotherCopyRunning)
    , FWait([](int AMilliseconds) { QThread::msleep(static_cast<unsigned long>(AMilliseconds)); })
{
}

bool TStartupChecks::IsAnotherCopyRunning()
{
    if (TrWindows::IsAppAlreadyRunning())
        return true;
    const QString lockProblem = TrWindows::AppLockProblem();
    if (!lockProblem.isEmpty())
        Logger()->Warning(QStringLiteral("Could not take the running-copy lock (%s), going by the process list"),
                          {lockProblem});
    // With the lock held, a copy that started later lost it and ends by
    // itself; only one that started earlier, or another program of the same
    // name, counts. An ended process that was not reaped yet runs nothing,
    // and another user's copy is that user's own.
    const QString name = FromFilePath(platform::CurrentProcessExecutable().filename());
    const std::uint32_t selfId = platform::CurrentProcessId();
    const std::optional<std::uint64_t> self = platform::ProcessStartTime(selfId);
    std::unique_ptr<TProcessList> processes;
    TrWindows::TryProcessList(processes);
    for (const TProcess *process : processes->Values()) {
        if (!Equals(process->Name(), name, true))
            continue;
        const std::uint32_t id = process->ProcessId();
        if (!platform::IsProcessAlive(id) || !platform::IsProcessOfCurrentUser(id))
            continue;
        const std::optional<std::uint64_t> started = platform::ProcessStartTime(id);
        // If this process started at 500, a copy from 400 counts and one from 600 does not. With
        // readable start times the process's own entry in the list is equal, not less, and so does
        // not count.
        if (!self || !started || *started < *self)
            return true;
        // Without the lock, the process id settles a tie: of 700 and 705, process 705 finds 700
        // and reports another copy, while 700 does not count 705. With the lock held, a tie is
        // ignored.
        if (!lockProblem.isEmpty() && *started == *self && id < selfId)
            return true;
    }
    return false;
}

bool TStartupChecks::doIsAnotherInstanceRunning()
{
    if (!FAnotherCopyProbe())
        return false;
    Logger()->Information(QStringLiteral("Another instance is running, exiting"));
    FHost.Notifier().doShowNotification(ShellTexts::AppTitle, ShellTexts::AlreadyRunning(), QString());
    // Blocks the calling thread for 5000 ms by default, so no events are handled there before the
    // application is asked to end.
    FWait(AnotherInstanceWaitMs);
    FHost.Terminate();
    return true;
}

TSystemState TStartupChecks::doVerifySystem()
{
    TSystemState result = TSystemState::OK;
    const QFileInfo folder(FHost.ActiveDownloadFolder());
    // QFileInfo follows links: a link to a folder is a folder.
    if (FHost.ActiveDownloadFolder().trimmed().isEmpty() || !folder.isDir()) {
        if (FHost.Questions().Ask(ShellTexts::DownloadFolderMissing(), TQuestionButtons::YesNo)
            == TQuestionAnswer::Yes) {
            // The splash window stays on top of other windows and could cover the settings dialog.
            CloseSplashForm();
            FHost.doShowSettings();
            // What the user did in the dialog is not looked at here; the next pass tests the
            // folder again.
            result = TSystemState::Recheck;
        } else {
            result = TSystemState::Terminate;
        }
    }
    return result;
}

TSystemState TStartupChecks::doIsSystemStateBad()
{
    for (;;) {
        FHost.doReadSettings();
        const TSystemState result = doVerifySystem();
        if (result == TSystemState::Terminate) {
            FHost.Terminate();
            return result;
        }
        // Recheck goes round again. The settings are read before the folder is tested, so a folder
        // chosen in the dialog counts only if reading the settings brings it back.
        if (result == TSystemState::OK || result == TSystemState::Runnable)
            return result;
    }
}
