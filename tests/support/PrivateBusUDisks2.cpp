/*
 * Drives a mock disk service in another process by D-Bus calls to its control interface. The
 * constructors start the service on a bus, given or their own, and the other methods turn their
 * arguments into one or more calls through call(), which blocks until the answer comes. Its first
 * failure is stored in m_error; from then on nothing more is sent and results are empty, so a test
 * should check isValid() after its set-up.
 */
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

QString TMockUDisks2::templatePath()
{
    // The template lies beside this file in the source tree. (__FILE__ is
    // relative to the build folder when ccache rewrites paths.)
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/support/PrivateBusUDisks2.py");
}

// Only a reference is kept, so ABus must outlive this object.
TMockUDisks2::TMockUDisks2(TPrivateBus &ABus)
    : m_bus(ABus)
{
    start();
}

// m_ownBus is declared before m_bus and so is built first; in the other order the reference would
// be taken from an empty pointer.
TMockUDisks2::TMockUDisks2()
    : m_ownBus(std::make_unique<TPrivateBus>())
    , m_bus(*m_ownBus)
{
    start();
}

void TMockUDisks2::start()
{
    if (!m_bus.isValid())
        m_error = m_bus.errorString();
    else if (!m_bus.startMock(templatePath(), kService))
        m_error = m_bus.errorString();
}

QVariant TMockUDisks2::call(const QString &AMethod, const QVariantList &AArguments, const QString &AObjectPath) const
{
    if (!isValid())
        return {};
    auto message = QDBusMessage::createMethodCall(kService, AObjectPath, kMock, AMethod);
    message.setArguments(AArguments);
    const QDBusMessage reply = m_bus.connection().call(message);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // m_error is mutable so that const readers such as mountCalls() can record a failure too.
        m_error = QStringLiteral("%1 failed: %2").arg(AMethod, reply.errorMessage());
        return {};
    }
    // A reply without arguments gives an invalid QVariant here, which is no error.
    return reply.arguments().value(0);
}

QString TMockUDisks2::addDrive(const QString &AName, bool AEjectable, bool ACanPowerOff)
{
    return call(QStringLiteral("AddDrive"), {AName, AEjectable, ACanPowerOff}).value<QDBusObjectPath>().path();
}

QString TMockUDisks2::addBlock(const QString &AName, quint64 ADeviceNumber, const QString &ADrivePath,
                               bool AHasFilesystem, const QStringList &AMountPoints)
{
    // The wrapped types decide what goes over the bus: an unsigned 64-bit number and an object
    // path, where a bare QString would be sent as a string.
    return call(QStringLiteral("AddBlock"),
                {AName, QVariant::fromValue(qulonglong(ADeviceNumber)),
                 QVariant::fromValue(QDBusObjectPath(ADrivePath)), AHasFilesystem, AMountPoints})
        .value<QDBusObjectPath>()
        .path();
}

TMockUDisks2::Card TMockUDisks2::addCard(const TFakeMount &AMount, bool AEjectable, bool ACanPowerOff)
{
    Card card;
    card.drive = addDrive(QStringLiteral("Fake_Card_") + AMount.disk, AEjectable, ACanPowerOff);
    // The block device is named after the last part of its source: /dev/sdx1 gives sdx1.
    card.block = addBlock(QFileInfo(AMount.source).fileName(), AMount.deviceNumber(), card.drive, true,
                          {AMount.mountPoint});
    return card;
}

TMockUDisks2::Card TMockUDisks2::addUnmountedCard(TFakeMounts &AMounts, const TFakeMount &ACard)
{
    Card result;
    result.drive = addDrive(QStringLiteral("Fake_Card_") + ACard.disk);
    result.block = addBlock(QFileInfo(ACard.source).fileName(), ACard.deviceNumber(), result.drive, true, {});
    // This comes last because it needs the object path that addBlock returned.
    prepareMount(result.block, AMounts, ACard);
    return result;
}

void TMockUDisks2::prepareMount(const QString &ABlockPath, TFakeMounts &AMounts, const TFakeMount &ACard)
{
    // The mock is a separate process and cannot use AMounts, so it is handed the table's path and
    // the finished line to add.
    call(QStringLiteral("SetMountResult"),
         {ABlockPath, ACard.mountPoint, AMounts.mountInfoPath(), QString::fromUtf8(AMounts.tableLineFor(ACard))});
}

void TMockUDisks2::removeObject(const QString &AObjectPath)
{
    // Only the service's object goes; the fake mount table is not touched.
    call(QStringLiteral("RemoveObject"), {QVariant::fromValue(QDBusObjectPath(AObjectPath))});
}

void TMockUDisks2::setProperty(const QString &AObjectPath, const QString &AInterface, const QString &AName,
                               const QVariant &AValue)
{
    // Unlike the other calls, this one goes to the object itself, not to the service's root
    // object.
    call(QStringLiteral("UpdateProperties"), {AInterface, QVariant::fromValue(QVariantMap{{AName, AValue}})},
         AObjectPath);
}

void TMockUDisks2::setLabel(const QString &ABlockPath, const QString &ALabel)
{
    setProperty(ABlockPath, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("IdLabel"), ALabel);
}

void TMockUDisks2::setError(const QString &AObjectPath, const QString &AMethod, const QString &AErrorName,
                            const QString &AMessage)
{
    // This plans a failure for the code under test; m_error changes only if the planning call
    // itself fails.
    call(QStringLiteral("SetError"), {AObjectPath, AMethod, AErrorName, AMessage});
}

QStringList TMockUDisks2::removalCalls() const
{
    // An empty list can also mean that the call failed; isValid() tells the two apart.
    return call(QStringLiteral("RemovalCalls"), {}).toStringList();
}

void TMockUDisks2::setAnswerDelay(double ASeconds)
{
    call(QStringLiteral("SetAnswerDelay"), {ASeconds});
}

QStringList TMockUDisks2::mountCalls() const
{
    return call(QStringLiteral("MountCalls"), {}).toStringList();
}
