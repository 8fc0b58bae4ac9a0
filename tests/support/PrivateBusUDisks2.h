// A mock UDisks2 disk service on a PrivateBus: drives and block devices that
// the test adds, removal calls that succeed or fail as the test says, and
// the record of those calls.
#pragma once

#include "FakeMounts.h"
#include "PrivateBus.h"

#include <QStringList>

class MockUDisks2
{
public:
    // Starts the service on `bus`; check isValid().
    explicit MockUDisks2(PrivateBus &bus);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Object path of a new drive.
    QString addDrive(const QString &name, bool ejectable = true, bool canPowerOff = true);
    // Object path of a new block device with the given device number, on the
    // drive `drivePath` ("/" for none), holding a file system mounted at
    // `mountPoints` when hasFilesystem.
    QString addBlock(const QString &name, quint64 deviceNumber, const QString &drivePath,
                     bool hasFilesystem = true, const QStringList &mountPoints = {});

    // A card of the fake mount table as the service sees it: its drive and
    // the block device of its file system, mounted at the card's mount point.
    struct Card
    {
        QString drive;
        QString block;
    };
    Card addCard(const FakeMount &mount, bool ejectable = true, bool canPowerOff = true);

    // Every later call of `method` ("Unmount", "Eject", "PowerOff") on the
    // object fails with the D-Bus error `errorName` and `message`.
    void setError(const QString &objectPath, const QString &method, const QString &errorName,
                  const QString &message);

    // The removal calls received so far, each "<object path> <method>".
    QStringList removalCalls() const;

    static QString templatePath();

private:
    QVariant call(const QString &method, const QVariantList &arguments) const;

    PrivateBus &m_bus;
    mutable QString m_error;
};
