#include "CardReadBack.h"

#include "rPaths.h"
#include "AlignedBuffer.h"
#include "DestinationErrors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <libdeflate.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace {

// The context of this file's texts in the translation.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CardReadBack)
};

// Blocks large enough to keep the card streaming and small enough to stay
// in the processor's cache between the read and the CRC; aligned as reads
// past the cache need.
constexpr std::size_t kBlockSize = std::size_t(1) << 20;

// Why one file does not read back as written; empty when it does.
QString compareFile(const platform::CardFolder &ABook, const TBookEntry &AEntry, char *ABuffer,
                    const TUnpackEvents &AEvents)
{
    try {
        const QStringList parts = AEntry.relativePath.split(QLatin1Char('/'));
        std::optional<platform::CardFolder> below;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            below.emplace((below ? *below : ABook).Folder(ToFileName(parts.at(i)), false));
        const platform::CardFolder &folder = below ? *below : ABook;
        if (AEntry.directory)
            return folder.Kind(ToFileName(parts.back())) == platform::CardEntryKind::Folder ? QString()
                                                                                            : Text::tr("saknas");

        platform::CardFileReader reader = folder.ReadBack(ToFileName(parts.back()));
        std::uint32_t crc = 0;
        std::int64_t total = 0;
        std::int64_t reportedAt = 0;
        for (;;) {
            const std::size_t got = reader.Read(ABuffer, kBlockSize);
            crc = std::uint32_t(libdeflate_crc32(crc, ABuffer, got));
            total += std::int64_t(got);
            if (total > AEntry.size)
                break;
            if (total - reportedAt >= std::int64_t(kBlockSize) && AEvents.keepAlive) {
                reportedAt = total;
                AEvents.keepAlive();
            }
            if (got < kBlockSize)
                break;
        }
        if (total != AEntry.size)
            return Text::tr("har fel storlek");
        if (crc != AEntry.crc)
            return Text::tr("har inte samma innehåll som i boken");
        return {};
    } catch (const std::system_error &e) {
        if (e.code() == std::errc::no_such_file_or_directory)
            return Text::tr("saknas");
        return Text::tr("kunde inte läsas (%1)")
            .arg(QString::fromStdString(std::generic_category().message(e.code().value())));
    }
}

// Takes the book folder out of the books folder: moved aside in one step,
// else removed in place. False when it may still be there.
bool takeOut(const platform::CardFolder &ABooks, const std::string &AName, const platform::CardFolder &AStaging)
{
    try {
        ABooks.Rename(AName, AStaging, AName);
        return true;
    } catch (const std::system_error &) {
    }
    try {
        ABooks.RemoveTree(AName);
        return ABooks.Kind(AName) == platform::CardEntryKind::Missing;
    } catch (const std::system_error &) {
        return false;
    }
}

} // namespace

void ReadBackBook(const TBookContents &AContents, const platform::CardFolder &ABooks, const std::string &AName,
                  const platform::CardFolder &AStaging, const QString &ACard, const QString &AShownFolder,
                  const TUnpackEvents &AEvents)
{
    const TAlignedBuffer buffer = AlignedBuffer(kBlockSize);
    QString file;
    QString why;
    try {
        const platform::CardFolder book = ABooks.Folder(AName, false);
        for (const TBookEntry &entry : AContents.entries) {
            if (AEvents.checking && !entry.directory)
                AEvents.checking(AShownFolder + QLatin1Char('/') + entry.relativePath);
            why = compareFile(book, entry, buffer.get(), AEvents);
            if (!why.isEmpty()) {
                file = entry.relativePath;
                break;
            }
        }
    } catch (const std::system_error &) {
        // No book folder at all: its first file is missing.
        file = AContents.entries.empty() ? QFileInfo(AShownFolder).fileName() : AContents.entries.front().relativePath;
        why = Text::tr("saknas");
    }
    if (why.isEmpty())
        return;

    const QString book = QFileInfo(AContents.zipFile).fileName();
    const QString message = Text::tr("Minneskortet %1 ger inte tillbaka det som skrevs på det: filen %2 i boken %3 %4.")
                                .arg(ACard, file, book, why);
    throw ECopyError(message + QLatin1Char(' ')
                     + (takeOut(ABooks, AName, AStaging)
                            ? Text::tr("Boken har tagits bort från kortet och bokfilen finns kvar.")
                            : Text::tr("Bokfilen finns kvar.")));
}
