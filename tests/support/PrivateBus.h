// A private D-Bus daemon for one test, standing in for the system bus, and
// python3-dbusmock services on it. Tests never reach the machine's own buses.
#pragma once

#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class TPrivateBus
{
public:
    // Starts the daemon and points DBUS_SYSTEM_BUS_ADDRESS at it; the
    // destructor stops every process it started and restores the variable.
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus &) = delete;
    TPrivateBus &operator=(const TPrivateBus &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    // Why the bus or a mock could not be started.
    QString errorString() const { return m_error; }
    QString address() const { return m_address; }

    // The test's own connection to the bus.
    QDBusConnection connection() const;

    // Starts `/usr/bin/python3 -m dbusmock` with the template file and its
    // parameters, and waits until the template's `busName` has an owner.
    bool startMock(const QString &ATemplatePath, const QString &ABusName, const QJsonObject &AParameters = {});

    // Whether everything needed is installed; the reason when it is not.
    static QString unavailableReason();

private:
    bool waitForOwner(const QString &ABusName, QProcess &AProcess);
    void fail(const QString &AReason);

    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
    QString m_address;
    QString m_connectionName;
    QString m_error;
    QByteArray m_savedAddress;
    bool m_hadAddress = false;
};

// Skips the running test when no private bus can be had on this machine.
#define PRIVATEBUS_SKIP_IF_UNAVAILABLE()                                                                               \
    do {                                                                                                               \
        const QString reason_ = TPrivateBus::unavailableReason();                                                      \
        if (!reason_.isEmpty())                                                                                        \
            QSKIP(qPrintable(reason_));                                                                                \
    } while (false)
