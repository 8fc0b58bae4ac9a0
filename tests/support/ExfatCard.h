// A real exFAT card for tests and benchmarks: an image formatted with
// mkfs.exfat, on a loop device (so root is needed), mounted in user space
// with exfat-fuse. Cards of 64 GB and more come formatted as exFAT.
#pragma once

#include <QString>

class TExfatCard
{
public:
    // Makes the image `folder`/card.img of `sizeMiB` MiB with clusters of
    // `cluster` (mkfs.exfat's -c, e.g. "32K") and mounts it on
    // `folder`/KORT; check isValid().
    TExfatCard(const QString &AFolder, int ASizeMiB, const QString &ACluster = QStringLiteral("32K"));
    // Unmounts and frees the loop device.
    ~TExfatCard();
    TExfatCard(const TExfatCard &) = delete;
    TExfatCard &operator=(const TExfatCard &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString mountPoint() const { return m_mountPoint; }

    bool mount();
    // `lazy` detaches the mount at once, even while files on it are open.
    bool unmount(bool ALazy = false);

    // Why no exFAT card can be made here (tools, FUSE or loop devices
    // missing), tried once per process; empty when one can.
    static QString unavailableReason();

private:
    QString m_image;
    QString m_mountPoint;
    QString m_loop;
    QString m_error;
    bool m_mounted = false;
};

// Skips the running test when no exFAT card can be made here.
#define EXFAT_SKIP_IF_UNAVAILABLE()                                                                                    \
    do {                                                                                                               \
        const QString reason_ = TExfatCard::unavailableReason();                                                       \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)
