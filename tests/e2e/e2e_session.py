"""The machinery of the end-to-end run: a private X server with a window manager, a private
session bus with the accessibility bus behind it, the program under test started with a fresh
sandboxed home, keys typed into the focused window, and the program's widgets read back through
the accessibility interface (texts, names, focus), never from pixels.

Every wait polls a condition until a deadline; nothing here sleeps for a fixed time to let the
program catch up."""

import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'
STATE_FOCUSED = 12
STATE_CHECKED = 4
# Roles of the entries of a view: they report "focused" when they are the view's current
# entry, whether or not the view holds the keyboard focus.
ITEM_ROLES = {'page tab', 'tree item', 'table cell', 'list item', 'cell', 'row header',
              'column header', 'menu item', 'check menu item', 'radio menu item'}


class Failure(Exception):
    """A step of the run did not give what it should."""


class Deadlines:
    """Timeouts of the waits, stretched for slow builds (sanitizers) and loaded machines."""

    def __init__(self, scale):
        self.scale = scale

    def wait(self, what, condition, timeout=30.0):
        """Polls condition() until it returns something truthy; returns that value. Raises
        Failure naming what was awaited, with the last thing condition() raised, at the deadline."""
        deadline = time.monotonic() + timeout * self.scale
        last_error = None
        while True:
            try:
                value = condition()
                if value:
                    return value
                last_error = None
            except (dbus.exceptions.DBusException, sqlite3.Error, OSError) as error:
                last_error = error
            if time.monotonic() > deadline:
                detail = f' (last error: {last_error})' if last_error else ''
                raise Failure(f'timed out after {timeout * self.scale:.0f} s waiting for {what}{detail}')
            time.sleep(0.1)


class Node:
    """One accessible object of a snapshot of the program's widget tree."""

    def __init__(self, reader, role, name, states, depth, parent, ref):
        self.reader, self.role, self.name = reader, role, name
        self.states, self.depth, self.parent, self.ref = states, depth, parent, ref
        self.children = []

    @property
    def description(self):
        return self.reader._property(self.ref, 'Description')

    def has(self, state):
        return bool(self.states[state // 32] & (1 << (state % 32)))

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None):
        """Nodes below (and including) this one whose role and name match the regular
        expressions 'role' and 'name' (fully)."""
        return [n for n in self.walk()
                if (role is None or re.fullmatch(role, n.role)) and (name is None or re.fullmatch(name, n.name))]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        return found[0] if found else None

    def focused_widget(self):
        """The deepest widget below this node that holds the keyboard focus, or None."""
        # A view's viewport and a tab widget (through its tab bar) report the focus of the
        # control they belong to: they are plain fillers, never the control itself.
        best = None
        for n in self.walk():
            if (n.role not in ITEM_ROLES and n.role != 'filler' and n.has(STATE_FOCUSED)
                    and (best is None or n.depth > best.depth)):
                best = n
        return best

    def dump(self):
        return '\n'.join('  ' * n.depth + f'{n.role} {n.name!r}' + (' [focus]' if n.has(STATE_FOCUSED) else '')
                         for n in self.walk())


class Accessibility:
    """Reads the widget tree of one process through the accessibility bus."""

    def __init__(self, session_address):
        self.session = dbus.bus.BusConnection(session_address)
        self.bus = None

    def connect(self):
        if self.bus is None:
            proxy = self.session.get_object('org.a11y.Bus', '/org/a11y/bus')
            self.bus = dbus.bus.BusConnection(str(proxy.GetAddress(dbus_interface='org.a11y.Bus')))
        return self.bus

    def _call(self, ref, method, *args):
        obj = self.bus.get_object(ref[0], ref[1], introspect=False)
        return getattr(obj, method)(*args, dbus_interface=ACCESSIBLE)

    def _property(self, ref, name):
        obj = self.bus.get_object(ref[0], ref[1], introspect=False)
        return str(obj.Get(ACCESSIBLE, name, dbus_interface=PROPERTIES))

    def application(self, pid):
        """The accessible application object of process 'pid', or None while it is not registered."""
        bus = self.connect()
        root = ('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root')
        driver = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus')
        for name, path in self._call(root, 'GetChildren'):
            try:
                if int(driver.GetConnectionUnixProcessID(name, dbus_interface='org.freedesktop.DBus')) == pid:
                    return (str(name), str(path))
            except dbus.exceptions.DBusException:
                continue   # an application that just went away
        return None

    def tree(self, ref, depth=0, parent=None, menus=False):
        """A snapshot of the tree below 'ref'; the entries of drop-down menus only with
        'menus' (they are many and seldom needed). Raises DBusException when an object goes
        away during the walk (the waits retry)."""
        node = Node(self, str(self._call(ref, 'GetRoleName')), self._property(ref, 'Name'),
                    [int(s) for s in self._call(ref, 'GetState')], depth, parent, ref)
        if node.role != 'popup menu' or menus:
            for name, path in self._call(ref, 'GetChildren'):
                node.children.append(self.tree((str(name), str(path)), depth + 1, node, menus))
        return node

    def top_levels(self, app):
        """(reference, role, name) of each top-level window of the application."""
        found = []
        for name, path in self._call(app, 'GetChildren'):
            ref = (str(name), str(path))
            found.append((ref, str(self._call(ref, 'GetRoleName')), self._property(ref, 'Name')))
        return found

    def text(self, node):
        """The whole text of a text control."""
        obj = self.bus.get_object(node.ref[0], node.ref[1], introspect=False)
        return str(obj.GetText(0, -1, dbus_interface='org.a11y.atspi.Text'))


def require_tools(tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise Failure('missing programs: ' + ', '.join(missing) + ' (scripts/install-deps.sh installs them)')


class Desktop:
    """A private X server, a window manager on it and a private session bus, all in their own
    process groups so that they and what they start go with them at the end."""

    def __init__(self, root, deadlines):
        self.root = root
        self.deadlines = deadlines
        self.processes = []
        self.display = None
        self.bus_address = None
        self.runtime = os.path.join(root, 'run')
        # A socket path must fit in 108 bytes: a deep build tree gets a short private folder.
        self.own_runtime = len(self.runtime) > 80
        if self.own_runtime:
            self.runtime = tempfile.mkdtemp(prefix='rv-e2e-run-')
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)

    def _start(self, args, env, log, pass_fds=()):
        with open(log, 'ab') as out:
            process = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL, pass_fds=pass_fds, start_new_session=True)
        self.processes.append(process)
        return process

    def _read_line(self, fd, what):
        data = b''
        deadline = time.monotonic() + 30 * self.deadlines.scale
        while not data.endswith(b'\n'):
            if time.monotonic() > deadline:
                raise Failure(f'{what} did not start')
            chunk = os.read(fd, 256)
            if not chunk:
                raise Failure(f'{what} ended at start')
            data += chunk
        os.close(fd)
        return data.decode().strip()

    def start(self, env, logs):
        read_fd, write_fd = os.pipe()
        self._start(['Xvfb', '-displayfd', str(write_fd), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                     '-noreset'], env, os.path.join(logs, 'xvfb.log'), pass_fds=(write_fd,))
        os.close(write_fd)
        self.display = ':' + self._read_line(read_fd, 'Xvfb')
        x_env = dict(env, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime)
        self._start(['openbox', '--sm-disable'], x_env, os.path.join(logs, 'openbox.log'))
        self.deadlines.wait('the window manager', lambda: subprocess.run(
            ['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], env=x_env, capture_output=True, text=True)
            .stdout.find('window id') >= 0)
        read_fd, write_fd = os.pipe()
        self._start(['dbus-daemon', '--session', '--nofork', '--address=unix:dir=' + self.runtime,
                     f'--print-address={write_fd}'], x_env, os.path.join(logs, 'dbus.log'), pass_fds=(write_fd,))
        os.close(write_fd)
        self.bus_address = self._read_line(read_fd, 'the session bus')

    def environment(self, env):
        return dict(env, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                    XDG_RUNTIME_DIR=self.runtime)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        if self.own_runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)


class Keyboard:
    """Keys and text typed into whatever window has the focus, as a user would."""

    def __init__(self, env):
        self.env = env

    def _xdotool(self, *args):
        result = subprocess.run(['xdotool', *args], env=self.env, capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f'xdotool {" ".join(args)} failed: {result.stderr.strip()}')
        return result.stdout.strip()

    def key(self, *keys):
        self._xdotool('key', '--clearmodifiers', '--delay', '80', *keys)

    def type(self, text):
        self._xdotool('type', '--clearmodifiers', '--delay', '40', text)

    def active_title(self):
        result = subprocess.run(['xdotool', 'getactivewindow', 'getwindowname'], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else ''


def settings_value(config_home, key, name):
    """A value of the program's settings store, or None when it is missing."""
    path = os.path.join(config_home, 'Veltrane', 'Ravendole', 'settings.db')
    if not os.path.exists(path):
        return None
    connection = sqlite3.connect(f'file:{path}?mode=ro', uri=True, timeout=5)
    try:
        row = connection.execute(
            'SELECT v.v FROM vals v JOIN keys k ON k.id = v.key WHERE k.fold = ? AND v.fold = ?',
            (key.lower(), name.lower())).fetchone()
        return None if row is None else row[0]
    finally:
        connection.close()


def settings_names(config_home, key):
    """The value names of a settings key, in their order."""
    path = os.path.join(config_home, 'Veltrane', 'Ravendole', 'settings.db')
    connection = sqlite3.connect(f'file:{path}?mode=ro', uri=True, timeout=5)
    try:
        return [r[0] for r in connection.execute(
            'SELECT v.name FROM vals v JOIN keys k ON k.id = v.key WHERE k.fold = ? ORDER BY v.id', (key.lower(),))]
    finally:
        connection.close()


def screenshot(env, path):
    result = subprocess.run(['import', '-window', 'root', path], env=env, capture_output=True, text=True)
    return result.returncode == 0


def log(message):
    print(f'[e2e {time.strftime("%H:%M:%S")}] {message}', flush=True)
    sys.stdout.flush()
