// The world in which the desktop tests run the real program: a private
// session bus with the mock disk service, a card on the fake mount table
// that the service knows, a download folder with books, the settings of a
// run from that folder, and a private copy of the program. Header only; the
// tests that include it link the settings library.
#pragma once

#include "BookGenerator.h"
#include "FakeMounts.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "ProgramCopy.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A book in the download folder: its archive's name and its metadata.
struct TDownloadedBook
{
    QString fileName;
    QString id;
    QString title;
    QString author;
};

// What the archive of ABook holds: its metadata and two audio files of
// AAudioSize bytes.
inline TBookSpec DownloadedBookSpec(const TDownloadedBook &ABook, qint64 AAudioSize)
{
    TBookSpec spec;
    spec.identifier = ABook.id;
    spec.title = ABook.title;
    spec.author = ABook.author;
    spec.audioFiles = 2;
    spec.audioSize = AAudioSize;
    return spec;
}

class TProgramOnCardWorld
{
public:
    // ABooks go into the download folder with audio files of AAudioSize
    // bytes; AWorkTemplate is the template of the folder that holds the
    // copy of the program. valid says whether all of it is there.
    TProgramOnCardWorld(const QList<TDownloadedBook> &ABooks, qint64 AAudioSize, const QString &AWorkTemplate)
        : udisks(bus)
        , work(AWorkTemplate)
    {
        if (!bus.isValid() || !udisks.isValid() || !mounts.isValid() || !downloads.isValid() || !work.isValid())
            return;
        card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, QStringLiteral("KORT"));
        disk = udisks.addCard(card);
        for (const TDownloadedBook &book : ABooks)
            WriteBook(downloads.filePath(book.fileName), DownloadedBookSpec(book, AAudioSize));
        WriteRunSettings(downloads.path());
        const TProgramCopy copy = CopyProgram(QStringLiteral(TELLMO_PROGRAM), work.path());
        programFile = copy.program;
        runtime = copy.runtime;
        valid = copy.valid;
    }

    // The book folders on the card, by name.
    QStringList BookFolders() const
    {
        return QDir(card.root + QStringLiteral("$VRDTB/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    TPrivateBus bus;
    TMockUDisks2 udisks;
    TFakeMounts mounts;
    TFakeMount card;
    TMockUDisks2::Card disk;
    QTemporaryDir downloads;
    QTemporaryDir work;
    QString programFile;
    QString runtime;
    bool valid = false;
};

} // namespace testsupport
