// The per-user data folder of the programs under test (settings, logs, the
// database): $XDG_DATA_HOME on Linux, %LOCALAPPDATA% on Windows. Each test
// runs with a private XDG_DATA_HOME; under Windows it is handed on to
// LOCALAPPDATA, which the test and the programs it starts then use.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// Points the data folder of this process and of its children at APath.
inline void UseDataHome(const QString &APath)
{
    qputenv("XDG_DATA_HOME", APath.toUtf8());
#ifdef Q_OS_WIN
    // A path from the test's environment has no drive letter ("/work/...").
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(QFileInfo(APath).absoluteFilePath()).toUtf8());
#endif
}

// The private XDG_DATA_HOME that the test runs with, made the data folder
// on Windows too.
inline void UseTestDataHome()
{
    UseDataHome(qEnvironmentVariable("XDG_DATA_HOME"));
}

} // namespace testsupport
