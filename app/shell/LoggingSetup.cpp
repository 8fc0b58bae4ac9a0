/*
 * Builds the log path from the local application data folder and the program's constants, and
 * gives the global logger its two sinks and its level.
 */
#include "LoggingSetup.h"

#include "AppConstants.h"
#include "KnownFolders.h"
#include "rLogger.h"

#include <QDir>

#include <memory>

QString LogFileName()
{
    const QString data = QString::fromStdString(platform::LocalAppDataFolder().string());
    return QDir::cleanPath(data + QDir::separator() + APP_COMPANY + QDir::separator() + APP_TITLE
                           + QDir::separator() + APP_LOGGING_FOLDER);
}

void SetupLogging()
{
    Logger()->AddProvider(std::make_shared<TLogOutputDebugStringsProvider>(QStringLiteral("DEBUGSTR")));
    Logger()->AddProvider(std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), LogFileName()));
    Logger()->setLogLevel(TrLogLevel::Debug);
    Logger()->setEnabled(true);
    // Comes last, so that the separator is written with both sinks registered, the level set and
    // the logger enabled.
    Logger()->Separator(QStringLiteral("Farlo starting up"), QLatin1Char('-'), TrLogLevel::Information);
}
