/*
 * Turns a book file's name, a running number and an identifier into the path of the book's folder
 * on the card. The joined folder name goes through CardSafeName as one piece, after the parts are
 * put together and before the root is set in front, so the separators of the path itself stay. The
 * functions keep no state and touch no file.
 */
#include "CardLayout.h"

#include "rFormat.h"
#include "rTypesHelpers.h"
#include "rUtils.h"

const QString DESTINATION_FOLDER = QStringLiteral("$VRDTB");
const QStringList NEEDED_FOLDERS = {
    QStringLiteral("$VRDTB"),        QStringLiteral("$VRMusic"),    QStringLiteral("$VRNotes"),
    QStringLiteral("$VROtherBooks"), QStringLiteral("$VRPodcasts"), QStringLiteral("$VRText"),
};

namespace {

constexpr qsizetype kMaxNameLength = 255;
constexpr qsizetype kMaxExtensionLength = 16;

bool refusedOnCard(QChar AC)
{
    switch (AC.unicode()) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return AC.unicode() < 0x20 || AC.unicode() == 0x7F;
    }
}

} // namespace

QString ArchiveName(const QString &AFileName)
{
    const QString beforeZip = CopyTo(AFileName, QStringLiteral(".zip"));
    const qsizetype slash = beforeZip.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? beforeZip : beforeZip.mid(slash + 1);
}

QString OrderPrefix(int AOrder)
{
    return rFormat(QStringLiteral("%.2d - "), {AOrder});
}

QString CardSafeName(const QString &AName)
{
    QString name = AName;
    for (QChar &c : name) {
        if (refusedOnCard(c))
            c = QLatin1Char('_');
    }
    if (name.size() > kMaxNameLength) {
        // A long name is cut in its stem: the extension tells a player what
        // the file is.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The dot counts towards the 16, and a dot at index 0 starts no extension. A name of 300
        // units ending in ".zip" keeps those 4, cut becomes 251 and the result is 255 long.
        const QString extension = dot > 0 && name.size() - dot <= kMaxExtensionLength ? name.mid(dot) : QString();
        qsizetype cut = kMaxNameLength - extension.size();
        // Half a pair is no valid character, so the whole pair goes and the name ends one unit
        // shorter. cut is at least 239 here, which keeps the index in range.
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut) + extension;
    }
    // Runs after the cut, which may itself leave a dot or a blank last. The name ".." loses both
    // its dots and comes out as "_".
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString BookFolderPath(const QString &ARoot, const QString &AOrderPrefix, const QString &AArchiveName,
                       const QString &AIdentifier)
{
    const QString folder = rFormat(QStringLiteral("%s%s - %s"), {AOrderPrefix, AArchiveName, AIdentifier});
    return TrUtils::IncludeTrailingSlash(ARoot) + DESTINATION_FOLDER + QLatin1Char('/') + CardSafeName(folder);
}
