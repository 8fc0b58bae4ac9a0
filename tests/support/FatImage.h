// A real FAT file system for tests: an image file formatted with mkfs.vfat,
// mounted in user space with fusefat (the kernel here has no vfat driver),
// and read back independently with mtools after unmounting.
//
// Known limits of fusefat: it refuses names outside ASCII (so å, ä, ö cannot
// be written through it), reports no size (statfs gives 0 blocks), and keeps
// trailing dots and blanks that a kernel vfat mount would drop.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class TFatImage
{
public:
    // Creates and formats the image `folder`/card.img of `sizeMiB` MiB
    // (FAT32 from 64 MiB up, a smaller FAT below); check isValid().
    explicit TFatImage(const QString &AFolder, int ASizeMiB = 64, const QString &ALabel = QStringLiteral("KORT"));
    // Unmounts the image when it is still mounted.
    ~TFatImage();
    TFatImage(const TFatImage &) = delete;
    TFatImage &operator=(const TFatImage &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString imagePath() const { return m_image; }
    QString mountPoint() const { return m_mountPoint; }
    bool isMounted() const { return m_fuse.state() != QProcess::NotRunning; }

    // Mounts the image read-write on the empty folder `mountPoint`, made
    // when it does not exist, and returns once the file system is there.
    bool mount(const QString &AMountPoint);
    // Unmounts and waits until fusefat has written everything to the image.
    bool unmount();

    // Whether the mounted fusefat keeps what a moved folder holds (some
    // versions empty the folder they rename); probed in a folder of its own.
    bool keepsMovedFolders();

    // Every file and folder on the image as mtools reads it, e.g. "/a.txt",
    // "/$VRDTB/" (folders end with '/'), sorted. Unmount first.
    QStringList list();
    // The content of the file `path` ("/$VRDTB/book/ncc.html") on the image.
    QByteArray read(const QString &APath);

    // Whether a FAT image can be made and mounted on this machine (tried
    // once per process); the reason when it cannot.
    static QString unavailableReason();

private:
    bool run(const QString &AProgram, const QStringList &AArguments, QByteArray *AOutput = nullptr);

    QString m_image;
    QString m_mountPoint;
    QString m_error;
    QProcess m_fuse;
};

// Skips the running test when no FAT image can be mounted here.
#define FATIMAGE_SKIP_IF_UNAVAILABLE()                                                                                 \
    do {                                                                                                               \
        const QString reason_ = TFatImage::unavailableReason();                                                        \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)
