// TrWindows: elevated restart, folder and file menu entries in the
// per-machine key store, Internet shortcut files and the recycle bin.
#include "rWindows.h"

#include "rPaths.h"
#include "Elevation.h"
#include "IniFile.h"
#include "KeyStore.h"
#include "Processes.h"
#include "Trash.h"
#include "rExceptions.h"
#include "rTypesHelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace {

// The per-machine root stands for the system's classes root; classes live
// below "Software\Classes" there, as they do in the machine's own store.
const QString kClassesRoot = QStringLiteral("Software\\Classes");

// The name "Foo" gives Software\Classes\Directory\Shell\Foo. An empty name would give the path of
// the menu itself, so callers must test the name first.
QString folderEntryKey(const QString &AName)
{
    return kClassesRoot + QStringLiteral("\\Directory\\Shell\\") + AName;
}

// The class "*" stands for files of every type. The arg call applies to the literal alone, before
// the root is put in front.
QString fileMenuKey(const QString &AName)
{
    return kClassesRoot + QStringLiteral("\\*\\shell\\%1").arg(AName);
}

QString runningExecutable()
{
    return FromFilePath(platform::CurrentProcessExecutable());
}

// The quotes keep a path with blanks together, as in "C:\My App\a.exe" -x. AParams follows
// unquoted, so the caller must quote any parameter that contains blanks.
QString commandLine(const QString &AExecutable, const QString &AParams)
{
    return QLatin1Char('"') + AExecutable + QStringLiteral("\" ") + AParams;
}

// Guards the three file menu methods, which all throw on an empty name. Of the folder menu methods
// only the registering one throws; the other two return quietly.
void assertMenuName(const QString &AName)
{
    if (IsEmpty(AName))
        throw ErAssertionFailed("AName cannot be empty");
}

std::string toUtf8(const QString &AText)
{
    return AText.toStdString();
}

} // namespace

void TrWindows::RelaunchAppAsAdmin(const QString &AParams, bool AIncludeCurrentCmdLine, bool ACloseRunningApp)
{
    // Arguments are handed over one by one, never through a shell, so that
    // an argument with blanks stays one argument.
    std::vector<std::string> arguments;
    if (AIncludeCurrentCmdLine) {
        const QStringList current = QCoreApplication::arguments();
        // Argument 0 is the program itself, which StartElevated receives separately, so copying
        // starts at 1.
        for (qsizetype i = 1; i < current.size(); ++i)
            arguments.push_back(toUtf8(current[i]));
    }
    // Splitting follows Qt's rules: blanks separate and double quotes hold together, so a "b c" d
    // becomes three arguments.
    for (const QString &argument : QProcess::splitCommand(AParams))
        arguments.push_back(toUtf8(argument));

    // This must come before the request to exit: if it throws, the running program stays open.
    platform::StartElevated(platform::CurrentProcessExecutable(), arguments);

    if (ACloseRunningApp && QCoreApplication::instance() != nullptr) {
        // The queued call runs when the application's event loop next handles events, so this
        // method returns to its caller first. A direct exit call would have no effect if the loop
        // had not started yet.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}

void TrWindows::RegisterWithWindowsExplorer(const QString &AName, const QString &ACaption, const QString &AParams)
{
    if (IsEmpty(AName))
        throw ErAssertionFailed("Name cannot be empty when registering app with Windows Explorer");
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const QString key = folderEntryKey(AName);
    if (store.KeyExists(toUtf8(key)))
        return; // an existing entry keeps its caption and command
    const QString needsAdmin = QStringLiteral(
        "To register the app as a Windows Explorer extension, it needs to run in Administrator mode");
    if (!store.CreateKey(toUtf8(key)))
        throw ErException(needsAdmin);
    const QString caption = IsEmpty(ACaption) ? AName : ACaption;
    if (!store.WriteString(toUtf8(key), "", toUtf8(caption))
        || !store.WriteString(toUtf8(key + QStringLiteral("\\command")), "",
                              toUtf8(commandLine(runningExecutable(), AParams)))) {
        throw ErException(needsAdmin);
    }
}

void TrWindows::UnRegisterFromWindowsExplorer(const QString &AName)
{
    // A blank name would address the folder menu itself, with every other
    // program's entries below it: nothing was ever registered under it.
    if (IsEmpty(AName))
        return;
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const QString key = folderEntryKey(AName);
    if (!store.KeyExists(toUtf8(key)))
        return;
    // The subkey goes first, then the entry that holds it. The code in the message tells which
    // step failed: 001 for the command, 002 for the entry. After 001 the entry itself has not been
    // touched, so a later call can try again.
    if (!store.DeleteKey(toUtf8(key + QStringLiteral("\\command"))))
        throw ErException(QStringLiteral("Failed to unregister app from Windows Explorer: Internal code 001"));
    if (!store.DeleteKey(toUtf8(key)))
        throw ErException(QStringLiteral("Failed to unregister app from Windows Explorer: Internal code 002"));
}

bool TrWindows::IsAppRegisteredWindowsExplorer(const QString &AName)
{
    // An empty name would look up the folder menu itself and say nothing about this program.
    if (IsEmpty(AName))
        return false;
    const platform::KeyStore store(platform::KeyRoot::LocalMachine);
    return store.KeyExists(toUtf8(folderEntryKey(AName)));
}

void TrWindows::AddToContextMenu(const QString &AName, const QString &ACaption, const QString &AParams,
                                 const QString &APathToApp)
{
    assertMenuName(AName);
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const QString key = fileMenuKey(AName);
    // Unlike RegisterWithWindowsExplorer, this method makes no test for an existing entry and
    // writes the caption as given, without falling back to AName.
    if (store.CreateKey(toUtf8(key)))
        store.WriteString(toUtf8(key), "", toUtf8(ACaption));
    const QString command = key + QStringLiteral("\\command");
    // Without the command key there is nowhere to store the command line, so the method ends
    // quietly. IsOnContextMenu tells a caller whether the entry's key exists afterwards.
    if (!store.CreateKey(toUtf8(command)))
        return;
    const QString application = IsEmpty(APathToApp) ? runningExecutable() : APathToApp;
    store.WriteString(toUtf8(command), "", toUtf8(commandLine(application, AParams)));
}

void TrWindows::RemoveFromContextMenu(const QString &AName)
{
    assertMenuName(AName);
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    // The result is dropped, so the caller cannot tell a removed entry from an absent one or a
    // refused removal.
    store.DeleteKey(toUtf8(fileMenuKey(AName)));
}

bool TrWindows::IsOnContextMenu(const QString &AName)
{
    assertMenuName(AName);
    const platform::KeyStore store(platform::KeyRoot::LocalMachine);
    // Tests the entry's key alone, not its caption or command.
    return store.KeyExists(toUtf8(fileMenuKey(AName)));
}

void TrWindows::CreateURLLinkFile(const QString &AURLLinkFileName, const QString &AURL)
{
    try {
        platform::WriteIniString(std::filesystem::path(toUtf8(AURLLinkFileName)), "InternetShortcut", "URL",
                                 toUtf8(AURL));
    } catch (const platform::IniFileError &error) {
        throw ErException(QString::fromStdString(error.what()));
    }
}

void TrWindows::DeleteToRecycleBin(const QString &AFileName)
{
    try {
        platform::MoveToTrash(std::filesystem::path(toUtf8(AFileName)));
    } catch (const platform::TrashError &error) {
        throw ErException(QString::fromStdString(error.what()));
    }
}
