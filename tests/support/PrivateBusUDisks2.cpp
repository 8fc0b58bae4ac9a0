#include "PrivateBusUDisks2.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

QString MockUDisks2::templatePath()
{
    // The template lies beside this file in the source tree. (__FILE__ is
    // relative to the build folder when ccache rewrites paths.)
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/support/PrivateBusUDisks2.py");
}

MockUDisks2::MockUDisks2(PrivateBus &bus)
    : m_bus(bus)
{
    if (!m_bus.isValid())
        m_error = m_bus.errorString();
    else if (!m_bus.startMock(templatePath(), kService))
        m_error = m_bus.errorString();
}

QVariant MockUDisks2::call(const QString &method, const QVariantList &arguments, const QString &objectPath) const
{
    if (!isValid())
        return {};
    auto message = QDBusMessage::createMethodCall(kService, objectPath, kMock, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.connection().call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("%1 failed: %2").arg(method, reply.errorMessage());
        return {};
    }
    return reply.arguments().value(0);
}

QString MockUDisks2::addDrive(const QString &name, bool ejectable, bool canPowerOff)
{
    return call(QStringLiteral("AddDrive"), {name, ejectable, canPowerOff}).value<QDBusObjectPath>().path();
}

QString MockUDisks2::addBlock(const QString &name, quint64 deviceNumber, const QString &drivePath, bool hasFilesystem,
                              const QStringList &mountPoints)
{
    return call(QStringLiteral("AddBlock"),
                {name, QVariant::fromValue(qulonglong(deviceNumber)), QVariant::fromValue(QDBusObjectPath(drivePath)),
                 hasFilesystem, mountPoints})
        .value<QDBusObjectPath>()
        .path();
}

MockUDisks2::Card MockUDisks2::addCard(const FakeMount &mount, bool ejectable, bool canPowerOff)
{
    Card card;
    card.drive = addDrive(QStringLiteral("Fake_Card_") + mount.disk, ejectable, canPowerOff);
    card.block = addBlock(QFileInfo(mount.source).fileName(), mount.deviceNumber(), card.drive, true,
                          {mount.mountPoint});
    return card;
}

MockUDisks2::Card MockUDisks2::addUnmountedCard(FakeMounts &mounts, const FakeMount &card)
{
    Card result;
    result.drive = addDrive(QStringLiteral("Fake_Card_") + card.disk);
    result.block = addBlock(QFileInfo(card.source).fileName(), card.deviceNumber(), result.drive, true, {});
    prepareMount(result.block, mounts, card);
    return result;
}

void MockUDisks2::prepareMount(const QString &blockPath, FakeMounts &mounts, const FakeMount &card)
{
    call(QStringLiteral("SetMountResult"),
         {blockPath, card.mountPoint, mounts.mountInfoPath(), QString::fromUtf8(mounts.tableLineFor(card))});
}

void MockUDisks2::removeObject(const QString &objectPath)
{
    call(QStringLiteral("RemoveObject"), {QVariant::fromValue(QDBusObjectPath(objectPath))});
}

void MockUDisks2::setProperty(const QString &objectPath, const QString &interface, const QString &name,
                              const QVariant &value)
{
    call(QStringLiteral("UpdateProperties"), {interface, QVariant::fromValue(QVariantMap{{name, value}})}, objectPath);
}

void MockUDisks2::setLabel(const QString &blockPath, const QString &label)
{
    setProperty(blockPath, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("IdLabel"), label);
}

void MockUDisks2::setError(const QString &objectPath, const QString &method, const QString &errorName,
                           const QString &message)
{
    call(QStringLiteral("SetError"), {objectPath, method, errorName, message});
}

QStringList MockUDisks2::removalCalls() const
{
    return call(QStringLiteral("RemovalCalls"), {}).toStringList();
}

void MockUDisks2::setAnswerDelay(double seconds)
{
    call(QStringLiteral("SetAnswerDelay"), {seconds});
}

QStringList MockUDisks2::mountCalls() const
{
    return call(QStringLiteral("MountCalls"), {}).toStringList();
}
