// A small client of the UDisks2 disk service on the system bus: one snapshot
// of its block devices and drives, and the calls that prepare a drive for
// removal. $DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus to use.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::detail {

struct UDisks2Block
{
    QString path;               // object path
    std::uint64_t deviceNumber = 0;
    QString drive;              // object path of its drive, "/" when none
    bool hasFilesystem = false;
    QStringList mountPoints;    // where UDisks2 sees its file system mounted
};

struct UDisks2Drive
{
    QString path;
    bool ejectable = false;
    bool canPowerOff = false;
};

struct UDisks2Snapshot
{
    std::vector<UDisks2Block> blocks;
    std::vector<UDisks2Drive> drives;

    const UDisks2Block *blockByDeviceNumber(std::uint64_t number) const;
    const UDisks2Drive *drive(const QString &path) const;
};

// One private connection to the system bus for the length of one operation.
class UDisks2Client
{
public:
    // Throws EjectError when the bus cannot be reached.
    UDisks2Client();
    ~UDisks2Client();
    UDisks2Client(const UDisks2Client &) = delete;
    UDisks2Client &operator=(const UDisks2Client &) = delete;

    // Every object the service manages. Throws EjectError.
    UDisks2Snapshot snapshot() const;

    // Each returns the service's error message, or nothing on success.
    std::optional<QString> unmount(const QString &blockPath) const;
    std::optional<QString> eject(const QString &drivePath) const;
    std::optional<QString> powerOff(const QString &drivePath) const;

private:
    std::optional<QString> callWithOptions(const QString &path, const QString &interface,
                                           const QString &method) const;

    QString m_name;
    QDBusConnection m_bus;
};

} // namespace platform::detail
