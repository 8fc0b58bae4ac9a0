/*
 * Attaches a debugger-output sink and a file sink under the user's local application data to the
 * shared logger, then sets its level; main calls it only when a command is about to run.
 */
#include "CliLogging.h"

#include "rPaths.h"
#include "KnownFolders.h"
#include "rLogger.h"

#include <QDir>

#include <memory>

void SetUpCliLogging()
{
    const QString folder = QDir(FromFilePath(platform::LocalAppDataFolder()))
                               .filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize"));
    Logger()->AddProvider(std::make_shared<TLogOutputDebugStringsProvider>(QStringLiteral("DEBUGSTR")));
    Logger()->AddProvider(std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"),
                                                                      QDir(folder).filePath(QStringLiteral("logs"))));
    Logger()->setLogLevel(TrLogLevel::Debug);
}
