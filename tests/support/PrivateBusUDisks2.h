// A mock UDisks2 disk service on a TPrivateBus: drives and block devices that
// the test adds, removal and mount calls that succeed or fail as the test
// says, and the record of those calls. Mounting only adds a line to the
// test's fake mount table.
#pragma once

#include "FakeMounts.h"
#include "PrivateBus.h"

#include <QStringList>

#include <memory>

class TMockUDisks2
{
public:
    // Starts the service on `bus`; check isValid().
    explicit TMockUDisks2(TPrivateBus &ABus);
    // Starts a private bus of its own, which it keeps, and the service on
    // it, for a test that needs nothing else on the bus; check isValid().
    TMockUDisks2();
    // The bus the service is on.
    TPrivateBus &bus() const { return m_bus; }

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Object path of a new drive.
    QString addDrive(const QString &AName, bool AEjectable = true, bool ACanPowerOff = true);
    // Object path of a new block device with the given device number, on the
    // drive `drivePath` ("/" for none), holding a file system mounted at
    // `mountPoints` when hasFilesystem.
    QString addBlock(const QString &AName, quint64 ADeviceNumber, const QString &ADrivePath, bool AHasFilesystem = true,
                     const QStringList &AMountPoints = {});

    // A card of the fake mount table as the service sees it: its drive and
    // the block device of its file system, mounted at the card's mount point.
    struct Card
    {
        QString drive;
        QString block;
    };
    Card addCard(const TFakeMount &AMount, bool AEjectable = true, bool ACanPowerOff = true);
    // A card that nobody mounted (TFakeMounts::addUnmountedCard): its block
    // device has no mount point, and its Mount puts the card into the fake
    // table at its folder and answers that path.
    Card addUnmountedCard(TFakeMounts &AMounts, const TFakeMount &ACard);
    // Lets an unmounted block device mount as the card `card`.
    void prepareMount(const QString &ABlockPath, TFakeMounts &AMounts, const TFakeMount &ACard);
    // Takes an object away, as when a card is pulled out.
    void removeObject(const QString &AObjectPath);

    // Sets a property of an object, e.g. ("org.freedesktop.UDisks2.Block",
    // "IdLabel", "KORT") or a drive's "Removable".
    void setProperty(const QString &AObjectPath, const QString &AInterface, const QString &AName,
                     const QVariant &AValue);
    // The file system's volume label, as the service reports it.
    void setLabel(const QString &ABlockPath, const QString &ALabel);

    // Every later call of `method` ("Unmount", "Eject", "PowerOff", "Mount")
    // on the object fails with the D-Bus error `errorName` and `message`.
    void setError(const QString &AObjectPath, const QString &AMethod, const QString &AErrorName,
                  const QString &AMessage);

    // Every later listing of the service's objects answers only after
    // `seconds`, as a service that hangs.
    void setAnswerDelay(double ASeconds);

    // The removal calls received so far, each "<object path> <method>".
    QStringList removalCalls() const;
    // The mount calls received so far, each "<object path> Mount".
    QStringList mountCalls() const;

    static QString templatePath();

private:
    void start();
    QVariant call(const QString &AMethod, const QVariantList &AArguments,
                  const QString &AObjectPath = QStringLiteral("/org/freedesktop/UDisks2")) const;

    std::unique_ptr<TPrivateBus> m_ownBus;
    TPrivateBus &m_bus;
    mutable QString m_error;
};
