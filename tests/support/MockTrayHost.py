'''python3-dbusmock template of a desktop's tray host, for tests.

It owns org.kde.StatusNotifierWatcher on the session bus and says that a host
is registered, as a panel with a tray does. The icons that register with it
are recorded as calls of RegisterStatusNotifierItem (GetCalls on the mock
interface).
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, _parameters):
    # Set before the mock answers its first call, so that nobody asking the
    # new owner sees a watcher without a host.
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', ''),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
