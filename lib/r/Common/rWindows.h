// The general library's desktop integration: the running processes, the
// running-copy test, start at log-in, starting again with administrator
// rights, folder and file menu entries, Internet shortcut files and the
// recycle bin. Static operations only.
//
// Failures raise ErException (ErAssertionFailed for a missing name) with the
// English texts below; the caller decides what to show.
#pragma once

#include "rProcess.h"

#include <QString>

#include <memory>

class TrWindows
{
public:
    TrWindows() = delete;

    // --- Processes -----------------------------------------------------------

    // A new list of the running processes of every user, the calling process
    // left out, handed to the caller (who owns it) before it is filled.
    // Always true; an empty list when the process table cannot be read.
    static bool TryProcessList(std::unique_ptr<TProcessList> &AProcesses);
    // True when another process runs an executable with the file name
    // AExeFileName (no folder), compared without regard to case.
    static bool IsProcessLoaded(const QString &AExeFileName);
    // The id of the first process, in ascending id order, whose executable
    // file name is AExeName (without regard to case) and which is not the
    // calling process; 0 when there is none.
    static quint32 GetProcessId(const QString &AExeName);
    // True while the process AProcessID exists and has not ended.
    static bool IsProcessRunning(quint32 AProcessID);
    // True when, at program start, another running process already held the
    // lock named after this executable's file name.
    static bool IsAppAlreadyRunning();
    // Why that lock could not be taken at all (its file and the system's
    // reason); empty when it was taken or another process held it.
    static QString AppLockProblem();
    // True when the program runs with administrator rights.
    static bool IsAppRunningAsAdmin();

    // --- Start at log-in -----------------------------------------------------

    // True when an entry named AAppTitle exists, whatever it holds.
    static bool IsAppInStartWithWindows(const QString &AAppTitle);
    // Writes the entry AAppTitle: AAppFileName (the running executable when
    // empty) in double quotes, one blank, then AParameters as given.
    static void SetAppToStartWithWindows(const QString &AAppTitle, const QString &AAppFileName,
                                         const QString &AParameters);
    // Removes the entry AAppTitle; an absent entry is no error.
    static void RemoveAppFromStartingWithWindows(const QString &AAppTitle);

    // --- Shell registration --------------------------------------------------

    // Starts the running executable again with administrator rights, with
    // the current arguments (when AIncludeCurrentCmdLine) followed by the
    // arguments of the command-line text AParams. Raises std::system_error
    // when the start cannot be requested; otherwise, with ACloseRunningApp,
    // asks the running program's event loop to end (exit code 0).
    static void RelaunchAppAsAdmin(const QString &AParams, bool AIncludeCurrentCmdLine, bool ACloseRunningApp);

    // The entry AName on the menu of folders, captioned ACaption (AName when
    // empty), running this executable with AParams. An existing entry stays
    // as it is.
    static void RegisterWithWindowsExplorer(const QString &AName, const QString &ACaption, const QString &AParams);
    static void UnRegisterFromWindowsExplorer(const QString &AName);
    static bool IsAppRegisteredWindowsExplorer(const QString &AName);

    // The entry AName on the menu of all files, captioned ACaption, running
    // APathToApp (this executable when empty) with AParams. Without the right
    // to write, nothing is written and nothing is reported.
    static void AddToContextMenu(const QString &AName, const QString &ACaption, const QString &AParams,
                                 const QString &APathToApp);
    static void RemoveFromContextMenu(const QString &AName);
    static bool IsOnContextMenu(const QString &AName);

    // Writes URL=AURL into [InternetShortcut] of the file AURLLinkFileName,
    // keeping anything else the file holds.
    static void CreateURLLinkFile(const QString &AURLLinkFileName, const QString &AURL);
    // Moves the file (or folder) to the recycle bin; raises with the
    // system's text when it cannot.
    static void DeleteToRecycleBin(const QString &AFileName);
};
