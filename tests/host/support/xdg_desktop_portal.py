'''A desktop portal (xdg-desktop-portal) for the host's tests, as python3-dbusmock's template:
its RemoteDesktop and Screenshot interfaces answer through Request objects, as the real portal
does, and dbusmock logs every call for the Mock interface's GetCalls. ApprovalsAsked on
org.corvane.TestPortal tells how many times the user was asked to approve a keyboard.

Parameters:
  refuse:     the step at which the user refuses in the dialog ("SelectDevices", "Start",
              "Screenshot"), or "" to approve everything;
  token:      the first restore token Start hands out; like the real portal's, each token
              restores one session without asking the user, and that session's Start hands
              out a new one;
  screenshot: a PNG file that Screenshot copies to a new file and names by URI.
'''

import os
import shutil
import tempfile

import dbus
import dbus.service
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.RemoteDesktop'
SYSTEM_BUS = False

SCREENSHOT_IFACE = 'org.freedesktop.portal.Screenshot'
REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'
TEST_IFACE = 'org.corvane.TestPortal'


def load(mock, parameters):
    mock.refuse = parameters.get('refuse', '')
    mock.token = parameters.get('token', 'restore-token-1')
    mock.screenshot = parameters.get('screenshot', '')
    mock.sessions = {}
    mock.restoring = {}
    mock.issued = set()
    mock.tokens_handed_out = 0
    mock.approvals = 0
    mock.AddMethod(TEST_IFACE, 'ApprovalsAsked', '', 'u', 'ret = dbus.UInt32(self.approvals)')
    mock.AddProperty(MAIN_IFACE, 'AvailableDeviceTypes', dbus.UInt32(7))
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(2))


def _respond(self, sender, options, code, results):
    '''Makes the call's Request object and sends its Response; returns its path.'''
    token = str(options.get('handle_token', 'request'))
    path = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender[1:].replace('.', '_'), token)
    if path not in mockobject.objects:
        self.AddObject(path, REQUEST_IFACE, {}, [])
    mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                        [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')])
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    session = '/org/freedesktop/portal/desktop/session/%s/%s' % (
        sender[1:].replace('.', '_'), str(options.get('session_handle_token', 'session')))
    self.sessions[session] = 'created'
    if session not in mockobject.objects:
        self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])
    return _respond(self, sender, options, 0, {'session_handle': dbus.String(session)})


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o', sender_keyword='sender')
def SelectDevices(self, session, options, sender=None):
    if self.refuse == 'SelectDevices':
        return _respond(self, sender, options, 1, {})
    self.sessions[str(session)] = 'devices'
    self.restoring[str(session)] = str(options.get('restore_token', ''))
    return _respond(self, sender, options, 0, {})


@dbus.service.method(MAIN_IFACE, in_signature='osa{sv}', out_signature='o', sender_keyword='sender')
def Start(self, session, parent_window, options, sender=None):
    if self.sessions.get(str(session)) != 'devices':
        return _respond(self, sender, options, 1, {})
    restored = self.restoring.get(str(session), '')
    if restored in self.issued:
        self.issued.discard(restored)
    else:
        self.approvals += 1
        if self.refuse == 'Start':
            return _respond(self, sender, options, 1, {})
    self.sessions[str(session)] = 'started'
    self.tokens_handed_out += 1
    token = self.token if self.tokens_handed_out == 1 else '%s-%d' % (self.token, self.tokens_handed_out)
    self.issued.add(token)
    return _respond(self, sender, options, 0, {'devices': dbus.UInt32(1),
                                               'restore_token': dbus.String(token)})


def _check_started(self, session):
    if self.sessions.get(str(session)) != 'started':
        raise dbus.exceptions.DBusException('Session is not started',
                                            name='org.freedesktop.portal.Error.Failed')


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}iu', out_signature='')
def NotifyKeyboardKeysym(self, session, options, keysym, state):
    _check_started(self, session)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}iu', out_signature='')
def NotifyKeyboardKeycode(self, session, options, keycode, state):
    _check_started(self, session)


@dbus.service.method(SCREENSHOT_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def Screenshot(self, parent_window, options, sender=None):
    if self.refuse == 'Screenshot' or not self.screenshot:
        return _respond(self, sender, options, 1, {})
    handle, path = tempfile.mkstemp(prefix='corvane-portal-screenshot-', suffix='.png')
    os.close(handle)
    shutil.copyfile(self.screenshot, path)
    return _respond(self, sender, options, 0, {'uri': dbus.String('file://' + path)})
