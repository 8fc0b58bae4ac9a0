// A card that lies, for tests: LyingCard.py beside this file, a FUSE file
// system with python3-fusepy that passes through to a folder and either
// drops what is written past the first N bytes (reading zeros there, as a
// card with a faked size does) or flips a byte of a named file on every
// read. The kernel keeps its cache of the files, so the lie shows only to
// a reader that reads the card itself. Describe the mount point in the fake
// mount table; the destructor unmounts.
#pragma once

#include "FakeMounts.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class TLyingCard
{
public:
    TLyingCard() = default;
    // Unmounts when still mounted.
    ~TLyingCard();
    TLyingCard(const TLyingCard &) = delete;
    TLyingCard &operator=(const TLyingCard &) = delete;

    // Mounts a card on the existing empty folder `mountPoint` whose files
    // live in the existing folder `backing`; returns once it is there.
    bool mountDroppingAfter(const QString &ABacking, const QString &AMountPoint, qint64 ABytes);
    bool mountFlipping(const QString &ABacking, const QString &AMountPoint, const QString &AFileName);
    // A card that says it holds `size` bytes and refuses to grow past them
    // (ENOSPC); it keeps only the first `dropAfter` bytes written when that
    // is >= 0, flips a byte of the file `flip` when that is not empty, and
    // is honest otherwise.
    bool mountSized(const QString &ABacking, const QString &AMountPoint, qint64 ASize, qint64 ADropAfter = -1,
                    const QString &AFlip = QString());
    // An honest card whose file system reports no size.
    bool mountWithoutSize(const QString &ABacking, const QString &AMountPoint);
    // Unmounts and waits for the file system's process to end.
    bool unmount();
    // Pulls the card out: its file system's process ends at once (every
    // open file and call on it fails from then on) and the mount goes.
    void pull();

    bool isMounted() const { return m_fuse.state() != QProcess::NotRunning; }
    QString errorString() const { return m_error; }

    // Why no such card can be mounted here (FUSE or fusepy missing), tried
    // once per process; empty when it can.
    static QString unavailableReason();

private:
    bool mount(const QString &ABacking, const QString &AMountPoint, const QStringList &ALie);

    QString m_mountPoint;
    QString m_error;
    QProcess m_fuse;
};

// Skips the running test when no lying card can be mounted here.
#define LYINGCARD_SKIP_IF_UNAVAILABLE()                                                                                \
    do {                                                                                                               \
        const QString reason_ = TLyingCard::unavailableReason();                                                       \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)

// A lying card of a given size in a fake mount table of its own: its files
// in the folder "files" of the table's folder, mounted on "KORT" there, and
// described in the table as a USB card formatted vfat.
struct TSizedLyingCard
{
    TFakeMounts mounts;
    QString files = mounts.path() + QStringLiteral("/files");
    QString mountPoint = mounts.path() + QStringLiteral("/KORT");
    TLyingCard fuse;
    TFakeMount described;
    QString root;

    // Mounts the card as TLyingCard::mountSized does and describes it; false
    // when it cannot (fuse.errorString() says why).
    bool mount(qint64 ASize, qint64 ADropAfter = -1, const QString &AFlip = QString());
};
