#include "CardContents.h"

#include "rPaths.h"
#include "Bookfile.h"
#include "BookXml.h"
#include "CardFiles.h"
#include "CardHousekeeping.h"
#include "CardLayout.h"
#include "CardRun.h"
#include "CardStaging.h"
#include "DestinationErrors.h"
#include "Drives.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

QString TCardContentsTexts::RemoveQuestion()
{
    return tr("Vill du ta bort boken %1 från minneskortet?");
}

QString TCardContentsTexts::RemovedMessage()
{
    return tr("Boken %1 är borttagen från minneskortet");
}

QString TCardContentsTexts::NoSuchBookMessage()
{
    return tr("Boken %1 finns inte på minneskortet %2");
}

namespace {

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

// The run's folder in its staging that a removed book is moved into.
const std::string kRemovedFolder = "removed";

// Reads a file on the card in the aligned blocks a read past the cache
// needs and hands them on in whatever pieces the XML reader asks for, up to
// the largest XML file a book may have.
class TCardXmlStream
{
public:
    TCardXmlStream(const platform::CardFolder &AFolder, const std::string &AName)
        : FReader(AFolder.ReadBack(AName))
        , FBuffer(static_cast<char *>(::operator new[](kBlock, std::align_val_t(platform::CardFileReader::Alignment))))
    {
    }
    ~TCardXmlStream() { ::operator delete[](FBuffer, std::align_val_t(platform::CardFileReader::Alignment)); }
    TCardXmlStream(const TCardXmlStream &) = delete;
    TCardXmlStream &operator=(const TCardXmlStream &) = delete;

    std::int64_t Read(char *ABuffer, std::int64_t ASize)
    {
        if (FAt == FEnd) {
            if (FTotal >= TBookfile::MaxXmlEntrySize)
                return 0;
            FAt = 0;
            FEnd = FReader.Read(FBuffer, kBlock);
            FTotal += std::int64_t(FEnd);
        }
        const std::size_t n = std::min<std::size_t>(std::size_t(ASize), FEnd - FAt);
        std::copy_n(FBuffer + FAt, n, ABuffer);
        FAt += n;
        return std::int64_t(n);
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    platform::CardFileReader FReader;
    char *FBuffer;
    std::size_t FAt = 0;
    std::size_t FEnd = 0;
    std::int64_t FTotal = 0;
};

// The file in ABook whose name is AName without regard to case (books made
// on other systems name it "NCC.HTML"), when it is a plain file.
std::optional<std::string> findFile(const platform::CardFolder &ABook, const char *AName)
{
    for (const auto &[name, kind] : ABook.List()) {
        if (kind == platform::CardEntryKind::File
            && FromFileName(name).compare(QLatin1String(AName), Qt::CaseInsensitive) == 0)
            return name;
    }
    return std::nullopt;
}

TBookXmlHead readHead(const platform::CardFolder &ABook, const std::string &AName, const QStringList &AKeys)
{
    const TBookXmlHead::TReopen open = [&ABook, AName] {
        auto stream = std::make_shared<TCardXmlStream>(ABook, AName);
        return TBookXmlHead::TReader(
            [stream](char *ABuffer, std::int64_t ASize) { return stream->Read(ABuffer, ASize); });
    };
    return TBookXmlHead::ParseLenient(open(), open, AKeys);
}

// Title, author and narrator from the book's ncc.html, the title from its
// master.smil when the ncc gives none. What cannot be read stays empty.
void readBook(const platform::CardFolder &ABook, TCardBook &ABookInfo)
{
    try {
        if (const auto ncc = findFile(ABook, "ncc.html")) {
            const TBookXmlHead head = readHead(ABook, *ncc,
                                               {QStringLiteral("dc:title"), QStringLiteral("dc:creator"),
                                                QStringLiteral("ncc:narrator")});
            ABookInfo.title = head.nodeValue(QStringLiteral("dc:title")).trimmed();
            ABookInfo.author = head.nodeValue(QStringLiteral("dc:creator")).trimmed();
            ABookInfo.narrator = head.nodeValue(QStringLiteral("ncc:narrator")).trimmed();
        }
    } catch (const std::exception &) {
        // An unreadable ncc.html leaves the fields empty.
    }
    if (!ABookInfo.title.isEmpty())
        return;
    try {
        if (const auto master = findFile(ABook, "master.smil"))
            ABookInfo.title =
                readHead(ABook, *master, {QStringLiteral("dc:title")}).nodeValue(QStringLiteral("dc:title")).trimmed();
    } catch (const std::exception &) {
        // Nor does an unreadable master.smil give a title.
    }
}

platform::DriveInfo cardDrive(const QString &ARoot)
{
    const std::optional<platform::DriveInfo> drive = platform::FindDrive(native(ARoot));
    if (!drive || !drive->removable)
        throw EDestinationRefused(TCardHousekeeping::NotACardMessage());
    return *drive;
}

QString folderReadFailed()
{
    return QCoreApplication::translate("TCardContents", "Kunde inte läsa mappen");
}

} // namespace

TCardContents ReadCardContents(const QString &ARoot)
{
    const platform::DriveInfo drive = cardDrive(ARoot);
    TCardContents contents;
    contents.root = QString::fromStdString(drive.root);
    const platform::DriveSpace space = platform::GetDriveSpace(drive.root);
    contents.freeSize = space.available;
    contents.totalSize = space.total > 0 ? space.total : -1;

    QString where = contents.root;
    try {
        const platform::CardFolder card = platform::CardFolder::OpenRoot(drive.root);
        const platform::CardEntryKind kind = card.Kind(native(DESTINATION_FOLDER));
        if (kind == platform::CardEntryKind::Missing)
            return contents;
        where = contents.root + DESTINATION_FOLDER;
        if (kind != platform::CardEntryKind::Folder)
            throw platform::CardFileError(kind == platform::CardEntryKind::Link
                                              ? int(std::errc::too_many_symbolic_link_levels)
                                              : int(std::errc::not_a_directory),
                                          card.Path() / native(DESTINATION_FOLDER));
        const platform::CardFolder books = card.Folder(native(DESTINATION_FOLDER), false);
        for (const auto &[name, entryKind] : books.List()) {
            if (entryKind != platform::CardEntryKind::Folder)
                continue;
            TCardBook book;
            book.folder = FromFileName(name);
            try {
                book.size = books.TreeSize(name);
                readBook(books.Folder(name, false), book);
            } catch (const std::system_error &) {
                // A folder that cannot be entered (another file system
                // mounted there, no permission) is shown by its name.
            }
            contents.books.push_back(std::move(book));
        }
    } catch (const std::system_error &e) {
        throw ECopyError(CardFailureMessage(folderReadFailed(), where, e));
    }
    std::sort(contents.books.begin(), contents.books.end(), [](const TCardBook &AA, const TCardBook &AB) {
        const int order = AA.folder.compare(AB.folder, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : AA.folder < AB.folder;
    });
    return contents;
}

void RemoveCardBook(const QString &ARoot, const QString &AFolder)
{
    const platform::DriveInfo drive = cardDrive(ARoot);
    const QString root = QString::fromStdString(drive.root);
    if (AFolder.isEmpty() || AFolder == QLatin1String(".") || AFolder == QLatin1String("..")
        || AFolder.contains(QLatin1Char('/')) || AFolder.contains(QLatin1Char('\\')))
        throw EDestinationRefused(TCardContentsTexts::NoSuchBookMessage().arg(AFolder, root));
    const TCardRun run(root);
    QString where = root + DESTINATION_FOLDER + QLatin1Char('/') + AFolder;
    QString step = QCoreApplication::translate("TCardContents", "Kunde inte ta bort mappen");
    try {
        run.CheckCard();
        const platform::CardFolder &card = run.Card();
        if (card.Kind(native(DESTINATION_FOLDER)) != platform::CardEntryKind::Folder)
            throw EDestinationRefused(TCardContentsTexts::NoSuchBookMessage().arg(AFolder, root));
        const platform::CardFolder books = card.Folder(native(DESTINATION_FOLDER), false);
        if (books.Kind(native(AFolder)) != platform::CardEntryKind::Folder)
            throw EDestinationRefused(TCardContentsTexts::NoSuchBookMessage().arg(AFolder, root));
        // Refuses a folder on another file system before anything moves.
        books.Folder(native(AFolder), false);
        // One rename takes the whole book off the player's list; its files
        // go afterwards where no player looks, and what a pull leaves there
        // the next run on the card cleans up.
        const platform::CardFolder removed = run.Staging().Folder(kRemovedFolder, true);
        books.Rename(native(AFolder), removed, native(AFolder));
        run.Flush();
        where = FromFilePath(removed.Path() / native(AFolder));
        removed.RemoveTree(native(AFolder));
        run.Flush();
    } catch (const std::system_error &e) {
        throw ECopyError(CardFailureMessage(step, where, e));
    }
}
