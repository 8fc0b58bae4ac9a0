'''python3-dbusmock template of the XDG desktop portal's file chooser, for tests.

OpenFile answers with a request object of its own (as older portals do) and,
a moment later, sends that request's Response as the test asked with
SetAnswer: "chosen" with a URI, "cancelled", or "vanish" (the portal ends
without answering). LastOpenFile gives the arguments of the last OpenFile.
The parameter "version" sets the chooser's version (3 by default).
'''

import os

import dbus
from dbusmock import MOCK_IFACE, mockobject
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.FileChooser'
SYSTEM_BUS = False
REQUEST = 'org.freedesktop.portal.Request'

ANSWER = {'kind': 'chosen', 'uri': ''}
LAST = {}
REQUESTS = []


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(parameters.get('version', 3))})
    mock.AddMethod(MAIN_IFACE, 'OpenFile', 'ssa{sv}', 'o', _open_file)


def _open_file(obj, parent, title, options):
    folder = bytes(options.get('current_folder', b'')).rstrip(b'\0').decode('utf-8')
    LAST.clear()
    LAST.update(parent=str(parent), title=str(title), directory=str(bool(options.get('directory', False))),
                modal=str(bool(options.get('modal', False))), current_folder=folder)
    path = '%s/request/test/r%d' % (MAIN_OBJ, len(REQUESTS) + 1)
    REQUESTS.append(path)
    obj.AddObject(path, REQUEST, {}, [('Close', '', '', '')])
    GLib.timeout_add(300, _respond, mockobject.objects[path])
    return dbus.ObjectPath(path)


def _respond(request):
    if ANSWER['kind'] == 'vanish':
        os._exit(0)
    if ANSWER['kind'] == 'cancelled':
        request.EmitSignal(REQUEST, 'Response', 'ua{sv}', [dbus.UInt32(1), dbus.Dictionary({}, signature='sv')])
    else:
        uris = dbus.Array([ANSWER['uri']], signature='s')
        request.EmitSignal(REQUEST, 'Response', 'ua{sv}',
                           [dbus.UInt32(0), dbus.Dictionary({'uris': uris}, signature='sv')])
    return False


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetAnswer(_self, kind, uri):
    ANSWER['kind'] = str(kind)
    ANSWER['uri'] = str(uri)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{ss}')
def LastOpenFile(_self):
    return dbus.Dictionary(LAST, signature='ss')
