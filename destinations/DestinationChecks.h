// Which drive a destination lies on and whether it is a card: the tests an
// erase or an unpacking makes before it touches anything.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The drive that holds a path, as the program needs it.
struct TDestinationDrive
{
    QString root;       // the mount point with a trailing '/'
    QString fileSystem; // "vfat", "exfat", ...
    bool removable = false;
    bool systemDrive = false; // the file system mounted at "/" (drive C)
};

// The drive holding APath (absolute; it need not exist), or nothing for a
// relative or empty path. Raises std::system_error when the mount table
// cannot be read.
std::optional<TDestinationDrive> DestinationDriveOf(const QString &APath);

// Whether APath lies on a removable drive (a card or a stick).
bool IsOnRemovableDrive(const QString &APath);
