// python3-dbusmock standing in for a desktop's tray host on the session bus
// of the test process (DBUS_SESSION_BUS_ADDRESS): it owns
// org.kde.StatusNotifierWatcher, says a host is registered, and records the
// icons that register with it. Started and stopped at will, as a panel that
// starts, ends or restarts.
#pragma once

#include <QProcess>
#include <QString>

class TMockTrayHost
{
public:
    TMockTrayHost();
    ~TMockTrayHost();
    TMockTrayHost(const TMockTrayHost &) = delete;
    TMockTrayHost &operator=(const TMockTrayHost &) = delete;

    // Starts the host and waits until it owns its name; false (see
    // errorString()) when it could not.
    bool start();
    // Ends the host and waits until its name has no owner.
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    // How many times an icon registered with the running host.
    int registeredItems() const;

private:
    bool nameHasOwner() const;

    QString m_connectionName;
    QProcess m_process;
    QString m_error;
};
