#include "StartupChecks.h"

#include "rPaths.h"
#include "AppConstants.h"
#include "KnownFolders.h"
#include "Processes.h"
#include "ShellTexts.h"
#include "SplashForm.h"
#include "rLogger.h"
#include "rTypesHelpers.h"
#include "rWindows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <system_error>

namespace {

// Why a folder could not be made, in the user's words.
QString folderProblem(const std::error_code &AError)
{
    if (AError == std::errc::permission_denied || AError == std::errc::operation_not_permitted)
        return QCoreApplication::translate("TStartupChecks", "du saknar behörighet att skapa mappen där");
    if (AError == std::errc::read_only_file_system)
        return QCoreApplication::translate("TStartupChecks", "enheten är skrivskyddad");
    if (AError == std::errc::file_exists || AError == std::errc::not_a_directory)
        return QCoreApplication::translate("TStartupChecks", "något som inte är en mapp står i vägen");
    if (AError == std::errc::no_such_file_or_directory)
        return QCoreApplication::translate("TStartupChecks", "en del av sökvägen finns inte");
    if (AError == std::errc::no_space_on_device)
        return QCoreApplication::translate("TStartupChecks", "det finns inget utrymme kvar på enheten");
    if (AError == std::errc::filename_too_long)
        return QCoreApplication::translate("TStartupChecks", "sökvägen är för lång");
    return QCoreApplication::translate("TStartupChecks", "systemet svarade \"%1\"")
        .arg(QString::fromStdString(AError.message()));
}

} // namespace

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
    const QString path = FHost.ActiveDownloadFolder();
    // QFileInfo follows links: a link to a folder is a folder.
    if (!path.trimmed().isEmpty() && QFileInfo(path).isDir())
        return TSystemState::OK;

    QString question = ShellTexts::DownloadFolderMissing();
    if (FHost.UsesStandardDownloadFolder()) {
        // A new account often has no Downloads folder yet: the system's own
        // folder is made rather than asked for. A folder the user chose is
        // never made, as it may stand on a drive that is not there now.
        try {
            const QString made = FromFilePath(platform::CreateDownloadsFolder());
            Logger()->Information(QStringLiteral("The download folder %s was missing and has been created"), {made});
            FHost.Notifier().doShowNotification(ShellTexts::AppTitle, ShellTexts::DownloadFolderCreated(made),
                                                QString());
            return TSystemState::OK;
        } catch (const std::system_error &error) {
            Logger()->Error(QStringLiteral("Could not create the download folder: %s"),
                            {QString::fromUtf8(error.what())});
            question = ShellTexts::DownloadFolderNotCreated(path, folderProblem(error.code()));
        }
    }
    if (FHost.Questions().Ask(question, TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return TSystemState::Terminate;
    CloseSplashForm();
    FHost.doShowSettings();
    return TSystemState::Recheck;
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
