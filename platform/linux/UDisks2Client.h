// A small client of the UDisks2 disk service on the system bus: one snapshot
// of its block devices and drives, the calls that prepare a drive for
// removal, and mounting a file system. $DBUS_SYSTEM_BUS_ADDRESS, when set,
// names the bus to use.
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
    QString path; // object path
    std::uint64_t deviceNumber = 0;
    QString drive;   // object path of its drive, "/" when none
    QString device;  // e.g. "/dev/sdb1"
    QString idLabel; // the file system's volume label, may be empty
    QString idUuid;  // the file system's UUID, may be empty
    // The service's advice: mount by itself (auto), hide (ignore), a
    // device of the system rather than of the user (system).
    bool hintAuto = false;
    bool hintIgnore = false;
    bool hintSystem = false;
    bool hasFilesystem = false;
    QStringList mountPoints; // where UDisks2 sees its file system mounted
};

struct UDisks2Drive
{
    QString path;
    bool ejectable = false;
    bool canPowerOff = false;
    bool removable = false;      // the drive itself can be unplugged
    bool mediaRemovable = false; // the drive takes media that can be taken out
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

    // Every object the service manages, waiting at most timeoutMs (-1: the
    // bus's default). Without autoStart a service that is not running is
    // not started for this call. Throws EjectError.
    UDisks2Snapshot snapshot(int timeoutMs = -1, bool autoStart = true) const;

    // Each returns the service's error message, or nothing on success.
    std::optional<QString> unmount(const QString &blockPath) const;
    std::optional<QString> eject(const QString &drivePath) const;
    std::optional<QString> powerOff(const QString &drivePath) const;

    // Mounts the file system of the block device as the calling user, with
    // no options. The mount path, or the service's error message.
    struct MountResult
    {
        QString mountPath;
        std::optional<QString> error;
    };
    MountResult mount(const QString &blockPath, int timeoutMs) const;

private:
    std::optional<QString> callWithOptions(const QString &path, const QString &interface, const QString &method) const;

    QString m_name;
    QDBusConnection m_bus;
};

} // namespace platform::detail
