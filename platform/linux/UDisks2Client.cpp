/*
 * Talks to the UDisks2 service over a private bus connection, with calls that block until an
 * answer or a timeout. The snapshot flattens the service's tree of objects into plain block and
 * drive records, tied together by object path, and the path in a record is what mounting,
 * unmounting, ejecting and powering off take as their target. A failure to connect or to take the
 * snapshot throws EjectError, while the other calls return the service's message as a value.
 */
#include "UDisks2Client.h"

#include "Devices.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <atomic>

namespace platform::detail {
namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Unmounting waits until the kernel has written the card's dirty pages; a
// slow card holding a fresh book can take minutes.
constexpr int kRemovalTimeoutMs = 10 * 60 * 1000;

// Qt keeps connections by name for the whole process and hands out the existing one when a name is
// used again. A new number for each client (tellmo-udisks2-1, then tellmo-udisks2-2) keeps one
// client's disconnect from cutting off another, and the atomic counter allows clients on several
// threads.
QString nextConnectionName()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("tellmo-udisks2-%1").arg(++counter);
}

QDBusConnection openSystemBus(const QString &name)
{
    // An unset and an empty variable both give an empty array, so either one selects the standard
    // system bus.
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address.isEmpty())
        return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
}

QString errorText(const QDBusMessage &reply)
{
    // A D-Bus error may carry a name but no text; the name is shown then.
    const QString message = reply.errorMessage().trimmed();
    return message.isEmpty() ? reply.errorName() : message;
}

QString objectPathOf(const QVariant &value)
{
    // A missing property comes in as an invalid QVariant, which gives a default object path and so
    // an empty string.
    return value.value<QDBusObjectPath>().path();
}

QString bytesText(QByteArray bytes)
{
    // One closing zero byte is taken off, so the ten bytes of "/dev/sdb1" and its zero become nine
    // characters. Left in, the zero would be part of the QString and break comparisons.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Mount points come as arrays of bytes ending in a zero byte.
QStringList mountPointsOf(const QVariant &value)
{
    QStringList points;
    // An absent property is no QDBusArgument and gives an empty list. Qt leaves an array of byte
    // arrays packed, so it is read element by element below.
    if (!value.canConvert<QDBusArgument>())
        return points;
    const auto arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray bytes;
        arg >> bytes;
        points << bytesText(bytes);
    }
    arg.endArray();
    return points;
}

} // namespace

// The result points into the snapshot's own vector: it is valid only while the snapshot lives and
// its blocks stay unchanged.
const UDisks2Block *UDisks2Snapshot::blockByDeviceNumber(std::uint64_t number) const
{
    for (const auto &block : blocks) {
        if (block.deviceNumber == number)
            return &block;
    }
    return nullptr;
}

const UDisks2Drive *UDisks2Snapshot::drive(const QString &path) const
{
    for (const auto &d : drives) {
        if (d.path == path)
            return &d;
    }
    return nullptr;
}

// The name has to be declared before the bus in the class: members are initialised in that order,
// and the bus is opened under the name.
UDisks2Client::UDisks2Client()
    : m_name(nextConnectionName())
    , m_bus(openSystemBus(m_name))
{
    if (!m_bus.isConnected()) {
        // The destructor does not run for a constructor that throws, so the name is given back to
        // Qt here, after the reason has been read.
        const QString reason = m_bus.lastError().message();
        QDBusConnection::disconnectFromBus(m_name);
        throw EjectError("cannot reach the system bus: " + reason.toStdString());
    }
}

UDisks2Client::~UDisks2Client()
{
    QDBusConnection::disconnectFromBus(m_name);
}

UDisks2Snapshot UDisks2Client::snapshot(int timeoutMs, bool autoStart) const
{
    auto call = QDBusMessage::createMethodCall(kService, kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                               QStringLiteral("GetManagedObjects"));
    call.setAutoStartService(autoStart);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    // A reply without arguments counts as a failure too, because constFirst() below needs at least
    // one.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw EjectError("cannot ask the disk service for its drives: " + errorText(reply).toStdString());

    // a{oa{sa{sv}}}: object path -> interface -> property -> value
    UDisks2Snapshot result;
    const auto objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        // All interfaces of one object are gathered first, since a block's record also needs to
        // know about Filesystem, and a map promises no useful order.
        QMap<QString, QVariantMap> interfaces;
        objects.beginMap();
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString name;
            QVariantMap properties;
            objects >> name >> properties;
            interfaces.insert(name, properties);
            objects.endMapEntry();
        }
        objects.endMap();
        objects.endMapEntry();

        if (interfaces.contains(kBlock)) {
            const QVariantMap &block = interfaces[kBlock];
            UDisks2Block entry;
            entry.path = path.path();
            entry.deviceNumber = block.value(QStringLiteral("DeviceNumber")).toULongLong();
            // A missing Drive property is turned into "/", the value that already means "no
            // drive", so there is one case to test for.
            entry.drive = objectPathOf(block.value(QStringLiteral("Drive")));
            if (entry.drive.isEmpty())
                entry.drive = QStringLiteral("/");
            entry.device = bytesText(block.value(QStringLiteral("Device")).toByteArray());
            entry.idLabel = block.value(QStringLiteral("IdLabel")).toString();
            entry.idUuid = block.value(QStringLiteral("IdUUID")).toString();
            entry.hintAuto = block.value(QStringLiteral("HintAuto")).toBool();
            entry.hintIgnore = block.value(QStringLiteral("HintIgnore")).toBool();
            entry.hintSystem = block.value(QStringLiteral("HintSystem")).toBool();
            entry.hasFilesystem = interfaces.contains(kFilesystem);
            if (entry.hasFilesystem)
                entry.mountPoints = mountPointsOf(interfaces[kFilesystem].value(QStringLiteral("MountPoints")));
            result.blocks.push_back(std::move(entry));
        }
        // Not an "else": the two checks are independent, and an object with neither interface adds
        // nothing to the result.
        if (interfaces.contains(kDrive)) {
            const QVariantMap &drive = interfaces[kDrive];
            UDisks2Drive entry;
            entry.path = path.path();
            entry.ejectable = drive.value(QStringLiteral("Ejectable")).toBool();
            entry.canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
            entry.removable = drive.value(QStringLiteral("Removable")).toBool();
            entry.mediaRemovable = drive.value(QStringLiteral("MediaRemovable")).toBool();
            result.drives.push_back(std::move(entry));
        }
    }
    objects.endMap();
    return result;
}

std::optional<QString> UDisks2Client::callWithOptions(const QString &path, const QString &interface,
                                                      const QString &method) const
{
    auto call = QDBusMessage::createMethodCall(kService, path, interface, method);
    // The service's methods expect a map of options even when there are none; without it the call
    // would not match their signature.
    call << QVariantMap();
    // The calling thread stands still here for up to 10 * 60 * 1000 = 600000 ms. A timeout comes
    // back as an error text like any other failure.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kRemovalTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return errorText(reply);
}

std::optional<QString> UDisks2Client::unmount(const QString &blockPath) const
{
    return callWithOptions(blockPath, kFilesystem, QStringLiteral("Unmount"));
}

std::optional<QString> UDisks2Client::eject(const QString &drivePath) const
{
    return callWithOptions(drivePath, kDrive, QStringLiteral("Eject"));
}

std::optional<QString> UDisks2Client::powerOff(const QString &drivePath) const
{
    return callWithOptions(drivePath, kDrive, QStringLiteral("PowerOff"));
}

// Kept apart from callWithOptions because it needs the returned path and a timeout of the caller's
// choice.
UDisks2Client::MountResult UDisks2Client::mount(const QString &blockPath, int timeoutMs) const
{
    auto call = QDBusMessage::createMethodCall(kService, blockPath, kFilesystem, QStringLiteral("Mount"));
    call << QVariantMap();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    MountResult result;
    if (reply.type() != QDBusMessage::ReplyMessage)
        result.error = errorText(reply);
    else if (!reply.arguments().isEmpty())
        result.mountPath = reply.arguments().constFirst().toString();
    return result;
}

} // namespace platform::detail
