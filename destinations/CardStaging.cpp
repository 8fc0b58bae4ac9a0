#include "CardStaging.h"

#include "rPaths.h"
#include "DestinationErrors.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>
#include <system_error>

const QString STAGING_FOLDER = QStringLiteral(".tellmo-staging");

namespace {

// The context of this file's texts in the translation.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CardStaging)
};

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

// Empties the staging folder AStaging: a book moved aside before its new
// copy was renamed in goes back to the books folder when it is not there,
// everything else goes.
void removeStagedBooks(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                       const QString &ABooksFolder)
{
    if (AStaging.Kind("old") == platform::CardEntryKind::Folder) {
        const platform::CardFolder old = AStaging.Folder("old", false);
        std::optional<platform::CardFolder> books;
        if (ARoot.Kind(native(ABooksFolder)) == platform::CardEntryKind::Folder)
            books.emplace(ARoot.Folder(native(ABooksFolder), false));
        for (const auto &[name, entryKind] : old.List()) {
            if (books && entryKind == platform::CardEntryKind::Folder
                && books->Kind(name) == platform::CardEntryKind::Missing)
                old.Rename(name, *books, name);
            else
                old.RemoveTree(name);
        }
    }
    AStaging.RemoveTree("old");
    AStaging.RemoveTree("new");
    for (const auto &[name, entryKind] : AStaging.List())
        AStaging.RemoveTree(name);
}

} // namespace

void CleanStaging(const platform::CardFolder &ARoot, const QString &ABooksFolder)
{
    const std::string staging = native(STAGING_FOLDER);
    const platform::CardEntryKind kind = ARoot.Kind(staging);
    if (kind == platform::CardEntryKind::Missing)
        return;
    if (kind != platform::CardEntryKind::Folder) {
        // Not ours (a link or a file under our name): removed, never followed.
        ARoot.RemoveTree(staging);
        return;
    }
    removeStagedBooks(ARoot, ARoot.Folder(staging, false), ABooksFolder);
    // Only once its handle is closed: Windows removes no folder that a
    // handle holds.
    ARoot.RemoveFolderIfEmpty(staging);
}

void CleanStaging(const QString &ARoot, const QString &ABooksFolder)
{
    try {
        const platform::CardFolder root = platform::CardFolder::OpenRoot(native(ARoot));
        CleanStaging(root, ABooksFolder);
    } catch (const std::system_error &e) {
        throw ECopyError(CardFailureMessage(Text::tr("Kunde inte städa minneskortet"),
                                            ARoot + STAGING_FOLDER, e));
    }
}

QString CardFailureMessage(const QString &AWhat, const QString &APath, const std::system_error &AError)
{
    const auto *onCard = dynamic_cast<const platform::CardFileError *>(&AError);
    const QString path = onCard ? FromFilePath(onCard->path()) : APath;
    if (AError.code() == std::errc::too_many_symbolic_link_levels)
        return Text::tr("%1: %2 på minneskortet är en länk. Programmet skriver och raderar aldrig genom "
                                                          "en länk; ta bort länken och försök igen.")
            .arg(AWhat, path);
    if (AError.code() == std::errc::cross_device_link)
        return Text::tr("%1: %2 ligger inte på minneskortet.").arg(AWhat, path);
    return QStringLiteral("%1 %2: %3")
        .arg(AWhat, path, QString::fromStdString(std::generic_category().message(AError.code().value())));
}
