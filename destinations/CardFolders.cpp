/*
 * Looks up each folder one level at a time, starting from the opened card root: first the
 * top-level names, then the names inside the books folder. The check stops at the first folder
 * that is refused. A std::system_error from the card calls ends in a refusal for the check and in
 * a size of zero for the measuring.
 */
#include "CardFolders.h"

#include "rPaths.h"
#include "CardFiles.h"
#include "CardLayout.h"
#include "CardStaging.h"
#include "DestinationErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <system_error>

namespace {

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

QString refused()
{
    return QCoreApplication::translate("CardFolders", "Minneskortet kan inte användas");
}

void checkFolder(const platform::CardFolder &AParent, const QString &AName)
{
    // A name that is neither a link nor a folder passes, which is how a missing folder is
    // accepted.
    const platform::CardEntryKind kind = AParent.Kind(native(AName));
    if (kind == platform::CardEntryKind::Link)
        throw platform::CardFileError(int(std::errc::too_many_symbolic_link_levels), AParent.Path() / native(AName));
    if (kind == platform::CardEntryKind::Folder)
        AParent.Folder(native(AName), false); // refuses one on another file system
}

} // namespace

void CheckCardFolders(const QString &ARoot, const QStringList &ATopFolders, const QStringList &ABookFolders)
{
    try {
        const platform::CardFolder root = platform::CardFolder::OpenRoot(native(ARoot));
        checkFolder(root, DESTINATION_FOLDER);
        for (const QString &name : ATopFolders)
            checkFolder(root, name);
        // checkFolder lets a missing books folder through, so its kind is asked again before it is
        // opened. Without it there are no book folders to check.
        if (ABookFolders.isEmpty() || root.Kind(native(DESTINATION_FOLDER)) != platform::CardEntryKind::Folder)
            return;
        const platform::CardFolder books = root.Folder(native(DESTINATION_FOLDER), false);
        for (const QString &name : ABookFolders)
            checkFolder(books, name);
    } catch (const std::system_error &e) {
        throw EDestinationRefused(CardFailureMessage(refused(), ARoot, e));
    }
}

std::int64_t BookFolderSize(const QString &AFolderPath)
{
    const QFileInfo info(AFolderPath);
    try {
        // The path is split at its last slash, so it must not end in one: the name to measure
        // would then be empty.
        const platform::CardFolder parent = platform::CardFolder::OpenRoot(native(info.path()));
        return parent.TreeSize(native(info.fileName()));
    } catch (const std::system_error &) {
        return 0;
    }
}
