// The real program as the desktop tests run it: with the settings of a
// reader who copies from one download folder onto one card, and as a
// private copy under a name of its own, so that no other copy on this
// machine counts as the program running already, with a runtime folder of
// its own for its lock and the accessibility bus. Header only: the tests
// that include it link the settings library.
#pragma once

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>

namespace testsupport {

// Settings for a run: books from ADownloads, no start at log-in, the list
// in the catalogue's order, the card ejected after a run.
inline void WriteRunSettings(const QString &ADownloads)
{
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setStartWithWindows(false);
    settings.setUseCustomSorting(false);
    settings.setAutoEject(true);
    settings.SaveSettings();
}

struct TProgramCopy
{
    QString program; // the executable to start
    QString runtime; // its XDG_RUNTIME_DIR
    bool valid = false;
};

// Copies AProgram into AFolder under a name of its own and makes its
// runtime folder there.
inline TProgramCopy CopyProgram(const QString &AProgram, const QString &AFolder)
{
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    TProgramCopy copy;
    copy.program = QDir(AFolder).filePath(
        QStringLiteral("tellmo-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8)));
    copy.runtime = QDir(AFolder).filePath(QStringLiteral("runtime"));
    copy.valid = QFile::copy(AProgram, copy.program) && QFile::setPermissions(copy.program, owner)
                 && QDir().mkpath(copy.runtime) && QFile::setPermissions(copy.runtime, owner);
    return copy;
}

} // namespace testsupport
