/*
 * Looks up a tool image by number, taking it from the desktop's icon theme and otherwise from the
 * widget style.
 */
#include "ToolIcons.h"

#include <QApplication>
#include <QStyle>

QIcon ToolIcon(int imageIndex)
{
    struct Entry
    {
        const char *themeName;
        QStyle::StandardPixmap fallback;
    };
    // The position in this table is the index callers pass, so a new row belongs at the end; one
    // inserted earlier shifts the images after it.
    static const Entry entries[] = {
        {"media-playback-start", QStyle::SP_MediaPlay},
        {"edit-select-all", QStyle::SP_DialogApplyButton},
        {"edit-clear", QStyle::SP_DialogResetButton},
        {"folder-open", QStyle::SP_DirOpenIcon},
        {"edit-delete", QStyle::SP_TrashIcon},
        {"help-contents", QStyle::SP_DialogHelpButton},
        {"preferences-system", QStyle::SP_FileDialogDetailedView},
        {"applications-internet", QStyle::SP_DriveNetIcon},
        {"media-flash", QStyle::SP_DriveFDIcon},
        {"document-save", QStyle::SP_DialogSaveButton},
        {"edit-clear-all", QStyle::SP_DialogDiscardButton},
        {"system-file-manager", QStyle::SP_DirIcon},
        {"media-eject", QStyle::SP_ArrowUp},
        {"go-home", QStyle::SP_DirHomeIcon},
    };
    // An index outside the table, such as -1 or 14, gives a null icon.
    if (imageIndex < 0 || imageIndex >= int(std::size(entries)))
        return QIcon();
    const Entry &entry = entries[imageIndex];
    return QIcon::fromTheme(QString::fromLatin1(entry.themeName), QApplication::style()->standardIcon(entry.fallback));
}
