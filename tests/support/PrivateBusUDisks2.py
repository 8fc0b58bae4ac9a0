'''python3-dbusmock template of the UDisks2 disk service, for tests.

It starts with the manager object only. The test adds drives and block
devices through the methods below (interface org.freedesktop.DBus.Mock on
/org/freedesktop/UDisks2), changes their properties with the mock's
UpdateProperties on the object itself, can make any removal or mount call
fail with a D-Bus error, and reads back the calls in the order they came.

Mounting writes nothing anywhere but the test's own fake mount table: a
block device mounts only after SetMountResult said where, and its Mount
appends the line the test gave to the table file the test named.
'''

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MANAGER = 'org.freedesktop.UDisks2.Manager'
BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'

# 'object-path Method' for every removal call, in the order received.
CALLS = []
# 'object-path Mount' for every mount call, in the order received.
MOUNT_CALLS = []
# block object path -> (mount point, mount table file, table line)
MOUNT_RESULTS = {}
# (object path, method) -> (D-Bus error name, message)
ERRORS = {}


def load(mock, _parameters):
    mock.AddObject(MAIN_OBJ + '/Manager', MANAGER,
                   {'Version': dbus.String('2.9.4')}, [])


def _record(obj, method):
    CALLS.append(obj.path + ' ' + method)
    error = ERRORS.get((obj.path, method))
    if error:
        raise dbus.exceptions.DBusException(error[1], name=error[0])


def _mount_points(points):
    return dbus.Array([dbus.ByteArray(p.encode('utf-8') + b'\0') for p in points], signature='ay')


def _mount(obj, _options):
    MOUNT_CALLS.append(obj.path + ' Mount')
    error = ERRORS.get((obj.path, 'Mount'))
    if error:
        raise dbus.exceptions.DBusException(error[1], name=error[0])
    if obj.props[FILESYSTEM]['MountPoints']:
        raise dbus.exceptions.DBusException('already mounted',
                                            name='org.freedesktop.UDisks2.Error.AlreadyMounted')
    result = MOUNT_RESULTS.get(obj.path)
    if result is None:
        raise dbus.exceptions.DBusException('no mount prepared for ' + obj.path,
                                            name='org.freedesktop.UDisks2.Error.Failed')
    mount_point, table, line = result
    with open(table, 'ab') as f:
        f.write(line.encode('utf-8') + b'\n')
    obj.props[FILESYSTEM]['MountPoints'] = _mount_points([mount_point])
    return mount_point


def _unmount(obj, _options):
    _record(obj, 'Unmount')
    obj.props[FILESYSTEM]['MountPoints'] = _mount_points([])


def _eject(obj, _options):
    _record(obj, 'Eject')
    obj.props[DRIVE]['MediaAvailable'] = dbus.Boolean(False)


def _power_off(obj, _options):
    _record(obj, 'PowerOff')


@dbus.service.method(MOCK_IFACE, in_signature='sbb', out_signature='o')
def AddDrive(self, name, ejectable, can_power_off):
    '''Adds a drive; returns its object path.'''
    path = MAIN_OBJ + '/drives/' + name
    self.AddObject(path, DRIVE, {
        'Id': dbus.String(name),
        'Removable': dbus.Boolean(True),
        'MediaRemovable': dbus.Boolean(True),
        'MediaAvailable': dbus.Boolean(True),
        'Ejectable': dbus.Boolean(ejectable),
        'CanPowerOff': dbus.Boolean(can_power_off),
    }, [])
    obj = mockobject.objects[path]
    obj.AddMethod(DRIVE, 'Eject', 'a{sv}', '', _eject)
    obj.AddMethod(DRIVE, 'PowerOff', 'a{sv}', '', _power_off)
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='stobas', out_signature='o')
def AddBlock(self, name, device_number, drive, has_filesystem, mount_points):
    '''Adds a block device on `drive` ('/' for none), with a file system
    mounted at `mount_points` when has_filesystem; returns its object path.'''
    path = MAIN_OBJ + '/block_devices/' + name
    device = ('/dev/' + name).encode('utf-8') + b'\0'
    self.AddObject(path, BLOCK, {
        'Device': dbus.ByteArray(device),
        'PreferredDevice': dbus.ByteArray(device),
        'DeviceNumber': dbus.UInt64(device_number),
        'Drive': dbus.ObjectPath(drive),
        'CryptoBackingDevice': dbus.ObjectPath('/'),
        'IdUsage': dbus.String('filesystem' if has_filesystem else ''),
        'IdType': dbus.String('vfat' if has_filesystem else ''),
        'IdLabel': dbus.String(''),
        'IdUUID': dbus.String(''),
        # What the service says of a file system on a USB stick or an SD card.
        'HintAuto': dbus.Boolean(True),
        'HintIgnore': dbus.Boolean(False),
        'HintSystem': dbus.Boolean(False),
    }, [])
    obj = mockobject.objects[path]
    if has_filesystem:
        obj.AddProperties(FILESYSTEM, dbus.Dictionary(
            {'MountPoints': _mount_points(mount_points)}, signature='sv'))
        obj.AddMethod(FILESYSTEM, 'Unmount', 'a{sv}', '', _unmount)
        obj.AddMethod(FILESYSTEM, 'Mount', 'a{sv}', 's', _mount)
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='ssss', out_signature='')
def SetError(self, path, method, error_name, message):
    '''Makes every later call of `method` on `path` fail with that error;
    an empty error name makes it succeed again.'''
    if error_name:
        ERRORS[(path, method)] = (error_name, message)
    else:
        ERRORS.pop((path, method), None)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def RemovalCalls(self):
    '''The removal calls so far, each as 'object-path Method'.'''
    return dbus.Array(CALLS, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='ssss', out_signature='')
def SetMountResult(self, path, mount_point, table, line):
    '''Lets the block device `path` mount: its Mount appends `line` to the
    mount table file `table` and answers `mount_point`.'''
    MOUNT_RESULTS[path] = (mount_point, table, line)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def MountCalls(self):
    '''The mount calls so far, each as 'object-path Mount'.'''
    return dbus.Array(MOUNT_CALLS, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='d', out_signature='')
def SetAnswerDelay(self, seconds):
    '''Makes GetManagedObjects answer only after `seconds`, as a service
    that hangs does.'''
    self.AddMethod('org.freedesktop.DBus.ObjectManager', 'GetManagedObjects', '', 'a{oa{sa{sv}}}',
                   f'import time\ntime.sleep({float(seconds)})\n'
                   'ret = {dbus.ObjectPath(k): objects[k].props for k in objects.keys() '
                   f'if k.startswith({MAIN_OBJ + "/"!r})}}')
