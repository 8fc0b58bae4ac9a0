// TrWindows: processes, the running-copy lock and start at log-in.
#include "rWindows.h"

#include "rPaths.h"
#include "Autostart.h"
#include "Processes.h"
#include "SingleInstance.h"
#include "rExceptions.h"
#include "rTypesHelpers.h"

namespace {

// The lock every running copy takes at load time, named after the
// executable's file name, and whether another copy held it already.
struct TAppInstance
{
    std::unique_ptr<platform::NamedLock> Lock;
    bool AlreadyRunning = false;
    QString Problem;
};

// The first call builds the instance, exactly once even when threads race, and later calls return
// the same object. This makes it work no matter which start-up initializer asks first.
TAppInstance &AppInstance()
{
    static TAppInstance instance = [] {
        TAppInstance result;
        // The folder is dropped, so copies with the same file name in different folders compete
        // for one lock, while a renamed copy takes another.
        const std::string name = platform::CurrentProcessExecutable().filename().string();
        result.Lock = std::make_unique<platform::NamedLock>(name);
        result.AlreadyRunning = result.Lock->AlreadyExisted();
        result.Problem = QString::fromStdString(result.Lock->Problem());
        return result;
    }();
    return instance;
}

// Taken when the program loads, before its own start-up code runs; released
// when it ends.
[[maybe_unused]] const bool AppInstanceTaken = (AppInstance(), true);

std::string toUtf8(const QString &AText)
{
    return AText.toStdString();
}

} // namespace

// Whatever list AProcesses owned before is replaced, so pointers into it end here.
bool TrWindows::TryProcessList(std::unique_ptr<TProcessList> &AProcesses)
{
    AProcesses = std::make_unique<TProcessList>();
    TProcessList &list = *AProcesses;
    const std::uint32_t self = platform::CurrentProcessId();
    for (const platform::ProcessEntry &entry : platform::ProcessSnapshot()) {
        // An entry without a name could not be matched by file name. The caller's own entry is
        // left out so that IsProcessLoaded does not find the program that asks.
        if (entry.name.empty() || entry.id == self)
            continue;
        list.Add(entry.id, std::make_unique<TProcess>(QString::fromStdString(entry.name), entry.id));
    }
    return true;
}

bool TrWindows::IsProcessLoaded(const QString &AExeFileName)
{
    std::unique_ptr<TProcessList> processes;
    TryProcessList(processes);
    return processes->IfExists(AExeFileName);
}

// The answer holds for the moment of the snapshot: the process may have ended by the time the id
// is used.
quint32 TrWindows::GetProcessId(const QString &AExeName)
{
    const std::uint32_t self = platform::CurrentProcessId();
    for (const platform::ProcessEntry &entry : platform::ProcessSnapshot()) {
        // Without the test against self, asking for the program's own file name could return the
        // caller.
        if (entry.id != self && Equals(QString::fromStdString(entry.name), AExeName, true))
            return entry.id;
    }
    return 0;
}

bool TrWindows::IsProcessRunning(quint32 AProcessID)
{
    return platform::IsProcessAlive(AProcessID);
}

// The answer is fixed when the lock is taken; it stays true even after the other copy has ended.
bool TrWindows::IsAppAlreadyRunning()
{
    return AppInstance().AlreadyRunning;
}

QString TrWindows::AppLockProblem()
{
    return AppInstance().Problem;
}

bool TrWindows::IsAppRunningAsAdmin()
{
    return platform::IsCurrentProcessElevated();
}

bool TrWindows::IsAppInStartWithWindows(const QString &AAppTitle)
{
    try {
        return platform::AutostartEntryExists(toUtf8(AAppTitle));
    } catch (const platform::AutostartError &) {
        throw ErException(
            QStringLiteral("IsAppInStartWithWindows failed, probably because access to registry was not granted"));
    }
}

void TrWindows::SetAppToStartWithWindows(const QString &AAppTitle, const QString &AAppFileName,
                                         const QString &AParameters)
{
    const QString running = FromFilePath(platform::CurrentProcessExecutable());
    const QString fileName = IfEmpty(AAppFileName, running);
    try {
        platform::WriteAutostartEntry(toUtf8(AAppTitle), std::filesystem::path(toUtf8(fileName)), toUtf8(AParameters));
    } catch (const platform::AutostartError &) {
        throw ErException(QStringLiteral(
            "SetAppToStartWithWindows failed, probably because write access to registry was not granted"));
    }
}

void TrWindows::RemoveAppFromStartingWithWindows(const QString &AAppTitle)
{
    try {
        platform::RemoveAutostartEntry(toUtf8(AAppTitle));
    } catch (const platform::AutostartError &) {
        throw ErException(QStringLiteral(
            "RemoveAppAppToStartWithWindows failed, probably because write access to registry was not granted"));
    }
}
