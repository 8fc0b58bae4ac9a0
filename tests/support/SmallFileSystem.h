// A small tmpfs mounted on a folder for the length of a test: a card with
// little room and a size it tells. Needs the right to mount (root); check
// isMounted().
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

class TSmallFileSystem
{
public:
    TSmallFileSystem(const QString &AFolder, const QByteArray &ASize)
        : FFolder(QFile::encodeName(AFolder))
    {
        QDir().mkpath(AFolder);
        FMounted = ::mount("tmpfs", FFolder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + ASize).constData())
                   == 0;
    }
    ~TSmallFileSystem()
    {
        if (FMounted)
            ::umount2(FFolder.constData(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem &) = delete;
    TSmallFileSystem &operator=(const TSmallFileSystem &) = delete;
    bool isMounted() const { return FMounted; }

private:
    QByteArray FFolder;
    bool FMounted = false;
};
