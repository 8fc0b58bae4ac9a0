// The private home that a benchmark's children live in.
#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

#include <unistd.h>

// The environment of a child living in the private home AHome: its own
// home, data, settings, cache and runtime folders there, the offscreen
// platform, no session bus (so notifications fall back to the tray) and,
// as an ordinary user would run it, a web engine without a GPU (and
// without its sandbox, which refuses root).
inline QProcessEnvironment PrivateHomeEnvironment(const QString &AHome)
{
    const QDir home(AHome);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), AHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    QString flags = QStringLiteral("--disable-gpu");
    if (::geteuid() == 0)
        flags += QStringLiteral(" --no-sandbox");
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    return environment;
}
