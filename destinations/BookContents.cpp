/*
 * Turns the directory of a book's zip archive into a checked list of entries and writes nothing to
 * the card. ReadBookContents opens the archive, passes each entry through checkedEntry, which
 * cleans its path, adds up the sizes, and last runs checkCollisions over the finished list. One
 * bad entry refuses the whole book, with an EBookRefused that names it. The unpacker calls
 * OpenBookArchive too, for the archive it reads the data from.
 */
#include "BookContents.h"

#include "CardLayout.h"
#include "DestinationErrors.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <limits>

namespace {

// The context of this file's texts in the translation.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(BookContents)
};

QString bookName(const QString &AZipFile)
{
    return QFileInfo(AZipFile).fileName();
}

bool isSeparator(QChar AC)
{
    // The backslash counts too, so "a\..\b" is split and checked just as "a/../b" is.
    return AC == QLatin1Char('/') || AC == QLatin1Char('\\');
}

bool hasDriveLetter(const QString &AName)
{
    // Needs an ASCII letter before the colon: "C:x" matches, "1:x" does not.
    return AName.size() >= 2 && AName.at(1) == QLatin1Char(':') && AName.at(0).unicode() < 0x80
           && AName.at(0).isLetter();
}

EBookRefused refusal(const QString &AZipFile, const QString &AWhy)
{
    // Both values go in with one arg call, so a "%2" inside a book's name is not taken for a place
    // to fill.
    return EBookRefused(Text::tr("Boken %1 kan inte packas upp: %2").arg(bookName(AZipFile), AWhy));
}

// The entry's place inside the book folder, or a refusal.
TBookEntry checkedEntry(const TZipArchive &AArchive, std::int64_t AIndex, const QString &AZipFile)
{
    const TZipEntryInfo info = AArchive.EntryInfo(AIndex);
    TBookEntry entry;
    entry.index = AIndex;
    entry.name = info.name;

    const auto refuse = [&](const QString &AWhy) { return refusal(AZipFile, AWhy.arg(entry.name)); };
    // refuse always fills in the name; here it is empty, so the "%1" vanishes from the text.
    if (entry.name.isEmpty())
        throw refuse(Text::tr("en fil saknar namn%1"));
    if (entry.name.contains(QChar(0)))
        throw refuse(Text::tr("filen \"%1\" har ett ogiltigt namn"));
    if (isSeparator(entry.name.front()) || hasDriveLetter(entry.name))
        throw refuse(Text::tr("filen \"%1\" skulle hamna utanför bokens mapp"));
    if (info.link)
        throw refuse(Text::tr("filen \"%1\" är en länk"));

    // Must be read from the stored name, since the split below drops the trailing separator.
    entry.directory = isSeparator(entry.name.back());
    QStringList parts;
    qsizetype start = 0;
    // Runs one step past the last character so that the last part is taken as well. "./img//a.png"
    // gives the parts ".", "img", "" and "a.png", of which "img" and "a.png" are kept.
    for (qsizetype i = 0; i <= entry.name.size(); ++i) {
        if (i < entry.name.size() && !isSeparator(entry.name.at(i)))
            continue;
        const QString part = entry.name.mid(start, i - start);
        start = i + 1;
        // Refused even where the path would stay inside the folder, as in "a/../b". The raw part
        // is tested, before CardSafeName can change it.
        if (part == QLatin1String(".."))
            throw refuse(Text::tr("filen \"%1\" skulle hamna utanför bokens mapp"));
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        parts.append(CardSafeName(part));
    }
    entry.relativePath = parts.join(QLatin1Char('/'));

    if (info.encrypted)
        throw refuse(Text::tr("filen \"%1\" är krypterad"));
    if (!info.Readable())
        throw refusal(AZipFile, Text::tr("filen \"%1\" är packad på ett sätt som programmet inte kan läsa (metod %2)")
                                    .arg(entry.name, QString::number(info.method)));
    // The first test keeps the cast to a signed size below from turning negative. Stored data is
    // not compressed, so its two sizes must be equal.
    if (info.size > std::uint64_t(std::numeric_limits<std::int64_t>::max())
        || (info.method == TZipEntryInfo::Stored && info.size != info.compressedSize)
        || (entry.directory && info.size != 0))
        throw refuse(Text::tr("filen \"%1\" har en storlek som inte stämmer"));
    entry.size = std::int64_t(info.size);
    entry.crc = info.crc;
    return entry;
}

// The key under which a card's file system finds a path: FAT and exFAT
// compare names without regard to case.
QString cardKey(const QString &ARelativePath)
{
    return ARelativePath.toCaseFolded();
}

// Refuses the book when two entries land on one name on the card: two files,
// or a file and a folder (a folder named twice is one folder).
void checkCollisions(const TBookContents &AContents)
{
    // Both maps point into AContents.entries, which must not change while they are in use.
    QHash<QString, const TBookEntry *> files;
    QHash<QString, const TBookEntry *> folders;
    const auto collide = [&](const TBookEntry &AFirst, const TBookEntry &ASecond) {
        return refusal(
            AContents.zipFile,
            Text::tr("filerna \"%1\" och \"%2\" skulle få samma namn på minneskortet").arg(AFirst.name, ASecond.name));
    };
    for (const TBookEntry &entry : AContents.entries) {
        // Every folder above the entry, and the entry itself when a folder.
        const QStringList parts = entry.relativePath.split(QLatin1Char('/'));
        QString path;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            path += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            const bool isFile = i == parts.size() - 1 && !entry.directory;
            const QString key = cardKey(path);
            if (isFile) {
                // With "A/b.txt" listed before a file "a", the first puts "a" among the folders
                // and the second is refused below; in the other order this test catches it.
                if (const auto *other = files.value(key))
                    throw collide(*other, entry);
                if (const auto *other = folders.value(key))
                    throw collide(*other, entry);
                files.insert(key, &entry);
            } else {
                if (const auto *other = files.value(key))
                    throw collide(*other, entry);
                if (!folders.contains(key))
                    folders.insert(key, &entry);
            }
        }
    }
}

} // namespace

void OpenBookArchive(TZipArchive &AArchive, const QString &AZipFile)
{
    try {
        AArchive.Open(AZipFile);
    } catch (const EZipException &e) {
        throw EBookRefused(
            Text::tr("Kunde inte öppna boken %1: %2").arg(bookName(AZipFile), QString::fromUtf8(e.what())));
    }
}

TBookContents ReadBookContents(const QString &AZipFile)
{
    TZipArchive archive;
    OpenBookArchive(archive, AZipFile);
    TBookContents contents;
    contents.zipFile = AZipFile;
    const std::int64_t count = archive.EntryCount();
    for (std::int64_t i = 0; i < count; ++i) {
        TBookEntry entry;
        try {
            entry = checkedEntry(archive, i, AZipFile);
        } catch (const EZipException &e) {
            throw refusal(AZipFile, QString::fromUtf8(e.what()));
        }
        // "./" and the like name the book folder itself.
        if (entry.relativePath.isEmpty()) {
            if (entry.directory)
                continue;
            throw refusal(AZipFile, Text::tr("filen \"%1\" saknar namn").arg(entry.name));
        }
        if (!entry.directory) {
            // Subtracts instead of adding, because the sum itself could overflow.
            if (entry.size > std::numeric_limits<std::int64_t>::max() - contents.totalSize)
                throw refusal(AZipFile, Text::tr("filen \"%1\" har en storlek som inte stämmer").arg(entry.name));
            contents.totalSize += entry.size;
            // The test for an empty name lets the first file count even at size 0. Of equally
            // large files the first stays.
            if (entry.size > contents.largestFile || contents.largestFileName.isEmpty()) {
                contents.largestFile = entry.size;
                contents.largestFileName = entry.name;
            }
        }
        // Folder entries without a path were skipped, so a position in this list can differ from
        // the entry's index in the archive.
        contents.entries.push_back(std::move(entry));
    }
    checkCollisions(contents);
    return contents;
}
