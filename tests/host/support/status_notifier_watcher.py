'''The tray of a desktop that shows StatusNotifierItems (KDE Plasma's, GNOME's with the
AppIndicator extension, waybar's), as python3-dbusmock's template: the watcher that tray icons
register with, a tray host already registered. dbusmock logs every registration for the Mock
interface's GetCalls.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '',
         'self.Set("%s", "RegisteredStatusNotifierItems", '
         'self.Get("%s", "RegisteredStatusNotifierItems") + [args[0]]); '
         'self.EmitSignal("%s", "StatusNotifierItemRegistered", "s", [args[0]])' % (MAIN_IFACE, MAIN_IFACE, MAIN_IFACE)),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
