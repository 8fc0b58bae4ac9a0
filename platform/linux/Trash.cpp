// The freedesktop Trash, through Qt: the home trash under $XDG_DATA_HOME for
// files on the home's file system, the volume's own trash folder otherwise.
#include "Trash.h"

#include <QFile>
#include <QString>

#include <system_error>

namespace platform {

void MoveToTrash(const std::filesystem::path &path)
{
    // Qt reports a missing item only as a failed rename; name the real reason.
    std::error_code error;
    (void)std::filesystem::symlink_status(path, error);
    if (error)
        throw TrashError(error.message());
    QFile file(QString::fromStdString(path.string()));
    if (!file.moveToTrash())
        throw TrashError(file.errorString().toStdString());
}

} // namespace platform
