/*
 * Works out where the log goes and sets up the shared logger, which has its providers, level and
 * enabled state before the first line is written.
 */
#include "AppLogging.h"

#include "rPaths.h"
#include "KnownFolders.h"
#include "rLogger.h"

#include <QDir>

#include <memory>

QString LogFileName()
{
    const QString base = FromFilePath(platform::LocalAppDataFolder());
    // cleanPath collapses doubled separators, so a base that ends in a slash gives the same
    // result.
    return QDir::cleanPath(base + QLatin1Char('/') + APP_COMPANY + QLatin1Char('/') + APP_TITLE + QLatin1Char('/')
                           + APP_LOGGING_FOLDER);
}

void SetupLogging()
{
    Logger()->AddProvider(std::make_shared<TLogOutputDebugStringsProvider>(QStringLiteral("DEBUGSTR")));
    Logger()->AddProvider(std::make_shared<TrLogBufferedFileProvider>(QStringLiteral("FILE"), LogFileName()));
    Logger()->setLogLevel(TrLogLevel::Debug);
    Logger()->setEnabled(true);
    Logger()->Separator(QStringLiteral("Farlo starting up"), QLatin1Char('-'), TrLogLevel::Information);
}
