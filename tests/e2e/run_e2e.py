#!/usr/bin/env python3
"""End-to-end run of the real program, driven with the keyboard under a private X server.

A fresh sandboxed home answers the first-run language question, copies files from one fixture
folder to another, finds them with the search window, shreds one, previews the purge (every
folder it looks at lies in the sandbox; nothing is purged) and switches to English, then
restarts and checks the English captions. Results are checked on disk, in the settings store
and in the texts the windows show (read through the accessibility interface).

Exit status: 0 passed, 1 failed (a screenshot, the program's stderr and its widget tree are
left in the output folder), 77 skipped (no X server to run on, or asked to skip)."""

import argparse
import os
import re
import shutil
import stat
import subprocess
import traceback
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_session import (Accessibility, Deadlines, Desktop, Failure, Keyboard, STATE_CHECKED,  # noqa: E402
                         log, require_tools, screenshot, settings_names, settings_value)

SKIP = 77
FILE_COUNT = 3
# The roles of a message box and of a dialog.
MESSAGE = r'alert.*|dialog'
# The role of an entry of a table.
CELL = r'(table )?cell'


class Program:
    """One run of the executable with the sandbox's environment."""

    def __init__(self, exe, env, stderr_path, var_tmp):
        self.exe, self.env, self.stderr_path, self.var_tmp = exe, env, stderr_path, var_tmp
        self.process = None

    def start(self):
        args = [self.exe]
        if self.var_tmp:
            # /var/tmp is one of the purge's folders and has no variable of its own: the program
            # sees a sandbox folder there, in a mount namespace of its own that goes with it.
            args = ['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c',
                    'mount --bind "$1" /var/tmp && shift && exec "$@"', 'sh', self.var_tmp, self.exe]
        with open(self.stderr_path, 'ab') as err:
            self.process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=err, stderr=err, start_new_session=True)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()


class Run:
    def __init__(self, args):
        self.exe = os.path.abspath(args.exe)
        self.out = os.path.abspath(args.out)
        self.deadlines = Deadlines(args.time_scale)
        self.sandbox = os.path.join(self.out, 'sandbox')
        self.home = os.path.join(self.sandbox, 'home')
        self.config = os.path.join(self.sandbox, 'config')
        self.data = os.path.join(self.sandbox, 'data')
        self.tmp = os.path.join(self.sandbox, 'tmp')
        self.var_tmp = os.path.join(self.sandbox, 'vartmp')
        self.source = os.path.join(self.home, 'fixture', 'source')
        self.target = os.path.join(self.home, 'fixture', 'target')
        self.isolated = False   # known once the sandbox exists (can_isolate_var_tmp)
        self.desktop = None
        self.program = None
        self.a11y = None
        self.keys = None
        self.launches = 0

    # ----- set-up -----

    def prepare(self):
        if os.path.isdir(self.sandbox):
            # Only ever the sandbox this script made (its marker file says so).
            if not os.path.exists(os.path.join(self.sandbox, '.rv-e2e-sandbox')):
                raise Failure(f'{self.sandbox} exists and was not made by this test: not touching it')
            shutil.rmtree(self.sandbox)
        for stale in os.listdir(self.out):
            if stale in ('failure.png', 'widget-tree.txt') or re.fullmatch(r'program-stderr-\d+\.txt|\w+\.log', stale):
                os.remove(os.path.join(self.out, stale))
        for folder in (self.home, self.config, self.data, os.path.join(self.sandbox, 'cache'),
                       os.path.join(self.sandbox, 'state'), self.tmp, self.var_tmp, self.source, self.target):
            os.makedirs(folder, exist_ok=True)
        open(os.path.join(self.sandbox, '.rv-e2e-sandbox'), 'w').close()
        for i in range(1, FILE_COUNT + 1):
            with open(os.path.join(self.source, f'alpha{i}.dat'), 'wb') as f:
                f.write(os.urandom(3000 + 1000 * i))
        with open(os.path.join(self.source, 'zeta.txt'), 'w') as f:
            f.write('not selected\n')
        for junk in (os.path.join(self.tmp, 'e2e-junk.tmp'), os.path.join(self.var_tmp, 'e2e-junk-var.tmp')):
            with open(junk, 'w') as f:
                f.write('purge preview\n')
        self.isolated = self.can_isolate_var_tmp()
        self.env = {
            'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
            'HOME': self.home, 'XDG_CONFIG_HOME': self.config, 'XDG_DATA_HOME': self.data,
            'XDG_CACHE_HOME': os.path.join(self.sandbox, 'cache'),
            'XDG_STATE_HOME': os.path.join(self.sandbox, 'state'), 'TMPDIR': self.tmp,
            'LANG': 'C.UTF-8', 'QT_QPA_PLATFORM': 'xcb', 'QT_LINUX_ACCESSIBILITY_ALWAYS_ON': '1',
            'QT_ACCESSIBILITY': '1', 'RAVENDOLE_UPDATE_URL': 'http://127.0.0.1:1/version',
        }
        for passed in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
            if passed in os.environ:
                self.env[passed] = os.environ[passed]
        if 'ASAN_OPTIONS' in self.env:
            # On a real display the X keyboard library hands strndup() a name that is not
            # nul-terminated (legal: strndup stops at its bound); the strict string checks of the
            # sanitized suite would stop the program there, before any code of ours runs.
            self.env['ASAN_OPTIONS'] += ':strict_string_checks=0'

    def can_isolate_var_tmp(self):
        """Whether a mount namespace with the sandbox bound over /var/tmp can be made here
        (root with the right to mount: not in every container). Tried in a namespace that ends
        at once."""
        if os.geteuid() != 0 or shutil.which('unshare') is None:
            return False
        probe = subprocess.run(['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c',
                                'mount --bind "$1" /var/tmp', 'sh', self.var_tmp], capture_output=True)
        return probe.returncode == 0

    def start_desktop(self):
        self.desktop = Desktop(self.sandbox, self.deadlines)
        self.desktop.start(self.env, self.out)
        self.env = self.desktop.environment(self.env)
        self.keys = Keyboard(self.env)
        self.a11y = Accessibility(self.desktop.bus_address)

    def launch(self):
        self.launches += 1
        self.program = Program(self.exe, self.env, os.path.join(self.out, f'program-stderr-{self.launches}.txt'),
                               self.var_tmp if self.isolated else None)
        self.program.start()

    # ----- reading the program -----

    def application(self):
        if not self.program.running():
            raise Failure(f'the program ended (exit status {self.program.process.returncode})')
        return self.a11y.application(self.program.process.pid)

    def app_tree(self):
        app = self.application()
        return self.a11y.tree(app, menus=True) if app else None

    def window(self, role, name, menus=False):
        """The top-level window of that role (a regular expression) and title (another), or None."""
        app = self.application()
        if app is None:
            return None
        for ref, found_role, found_name in self.a11y.top_levels(app):
            if re.fullmatch(role, found_role) and re.fullmatch(name, found_name):
                return self.a11y.tree(ref, menus=menus)
        return None

    def main_window(self):
        return self.window('frame', 'Ravendole')

    def wait_window(self, role, name, what):
        return self.deadlines.wait(what, lambda: self.window(role, name), timeout=60)

    def wait_title(self, pattern, what):
        """Waits until the focused X window's title matches 'pattern' (keys go there)."""
        self.deadlines.wait(f'{what} to have the keyboard focus (title {pattern!r})',
                            lambda: re.fullmatch(pattern, self.keys.active_title()))

    def tab_to(self, window_role, window_name, wanted, what, key='Tab', tries=12):
        """Presses 'key' until the focused widget of the window satisfies 'wanted'."""
        found = self.deadlines.wait(f'the {window_name} window', lambda: self.window(window_role, window_name))
        for _ in range(tries):
            focus = found.focused_widget()
            if focus is not None and wanted(focus):
                return focus
            self.keys.key(key)
            # The focus moves on a later turn of the program's event loop: wait for the change
            # (a key that leaves it where it was, at the end of a chain, is tried again).
            before = (focus.role, focus.name, focus.depth) if focus else None
            try:
                found = self.deadlines.wait('the focus to move', lambda: self._focus_changed(
                    window_role, window_name, before), timeout=10)
            except Failure:
                found = self.deadlines.wait(f'the {window_name} window', lambda: self.window(window_role, window_name))
        raise Failure(f'{what} could not be reached with {key}')

    def _focus_changed(self, role, name, before):
        """The window's tree once its focused widget is another than 'before', else None."""
        found = self.window(role, name)
        focus = found.focused_widget() if found else None
        now = (focus.role, focus.name, focus.depth) if focus else None
        return found if found is not None and now != before else None

    def status_text(self):
        found = self.main_window()
        if found is None:
            return None
        labels = [n.name for n in found.find_all('label', r'.* dans ce dossier')]
        return labels[0] if labels else None

    # ----- steps -----

    def first_start(self):
        log('first start: the language question')
        if settings_value(self.config, 'Preferences', 'FnumLangue') is not None:
            raise Failure('the fresh sandbox already holds a language choice')
        self.launch()
        dialog = self.wait_window('dialog', 'Ravendole', 'the language question')
        if dialog.find('radio button', 'Français.*') is None or dialog.find('radio button', 'English') is None:
            raise Failure('the language question offers no French and English choice')
        self.wait_title('Ravendole', 'the language question')
        self.keys.key('Return')   # French, the preselected answer
        self.deadlines.wait('the language choice in the settings',
                            lambda: settings_value(self.config, 'Preferences', 'FnumLangue') == 0)
        self.deadlines.wait('the main window', self.main_window, timeout=60)

    def go_to(self, folder, count_text):
        """Opens 'folder' through the path box; waits until the status bar gives its count
        (None: the count of an empty folder, which is no text)."""
        self.wait_title('Ravendole', 'the main window')
        self.focus_path_box()
        self.keys.type(folder)
        self.deadlines.wait(f'the typed path {folder}', lambda: self._path_box() == folder)
        self.keys.key('Return')
        self.deadlines.wait(f'the list of {folder} ({count_text!r})', lambda: self._shows(count_text))

    def focus_path_box(self):
        """Ctrl+L until the path box holds the focus: a window still starting up (a slow build)
        may not take the first one, and what is typed must not land in the tree."""
        for attempt in range(3):
            self.keys.key('ctrl+l')
            try:
                self.deadlines.wait('the path box to take the focus', self._path_box_focused, timeout=10)
                return
            except Failure:
                if attempt == 2:
                    raise

    def _path_box_focused(self):
        found = self.main_window()
        focus = found.focused_widget() if found else None
        return focus is not None and (focus.role == 'combo box'
                                      or (focus.parent is not None and focus.parent.role == 'combo box'))

    def _shows(self, count_text):
        found = self.main_window()
        if found is None:
            return False
        if count_text is not None:
            return self.status_text() == count_text
        files = found.find('table')
        return files is not None and files.find(CELL) is None and self.status_text() is None

    def _path_box(self):
        found = self.main_window()
        box = found.find('combo box') if found else None
        return box.name if box else None

    def focus_file_list(self):
        self.tab_to('frame', 'Ravendole', lambda n: n.role == 'table', 'the file list')

    def copy_and_paste(self):
        log('copy three files and paste them into another folder')
        self.go_to(self.source, f'{FILE_COUNT + 1} objets dans ce dossier')
        self.focus_file_list()
        self.keys.key('ctrl+Home', *['shift+Down'] * (FILE_COUNT - 1), 'ctrl+c')
        self.go_to(self.target, None)
        self.focus_file_list()
        self.keys.key('ctrl+v')
        expected = sorted(f'alpha{i}.dat' for i in range(1, FILE_COUNT + 1))
        self.deadlines.wait('the pasted files', lambda: sorted(os.listdir(self.target)) == expected, timeout=60)
        for name in expected:
            with open(os.path.join(self.source, name), 'rb') as a, open(os.path.join(self.target, name), 'rb') as b:
                if a.read() != b.read():
                    raise Failure(f'the copy of {name} differs from its original')
        self.deadlines.wait('the list of the target folder',
                            lambda: self.status_text() == f'{FILE_COUNT} objets dans ce dossier')

    def search(self):
        log('find the copies with the search window')
        self.wait_title('Ravendole', 'the main window')
        self.keys.key('ctrl+alt+f')
        self.wait_window('filler', 'Recherches', 'the search window')
        self.wait_title('Recherches.*', 'the search window')
        start = self.window('filler', 'Recherches').find('text', 'À partir de.*')
        if start is None or self.a11y.text(start) != self.target:
            raise Failure('the search window does not start from the folder shown')
        self.tab_to('filler', 'Recherches', lambda n: n.role == 'text' and n.name.startswith('Éléments'),
                    'the masks of the search window')
        self.keys.key('ctrl+a')
        self.keys.type('alpha*.dat')
        self.deadlines.wait('the typed masks', lambda: self.a11y.text(
            self.window('filler', 'Recherches').find('text', 'Éléments.*')) == 'alpha*.dat')
        self.tab_to('filler', 'Recherches', lambda n: n.role == 'push button' and n.description == 'Lancer la recherche',
                    'the search button')
        self.keys.key('space')
        summary = self.deadlines.wait('the end of the search', lambda: self._search_summary(), timeout=60)
        found = re.search(r'(\d+) objets? trouvés?', summary)
        if not found or int(found.group(1)) != FILE_COUNT:
            raise Failure(f'the search window says {summary!r}, {FILE_COUNT} objects expected')
        names = sorted(n.name for n in self.window('filler', 'Recherches').find_all(CELL, r'alpha\d\.dat'))
        if names != sorted(f'alpha{i}.dat' for i in range(1, FILE_COUNT + 1)):
            raise Failure(f'the search lists {names}')
        self.keys.key('alt+F4')
        self.deadlines.wait('the search window to close', lambda: self.window('filler', 'Recherches') is None)

    def _search_summary(self):
        found = self.window('filler', 'Recherches')
        labels = found.find_all('label', r'.*trouvés?.*') if found else []
        return labels[0].name if labels else None

    def shred(self):
        log('shred one of the copies')
        victim = os.path.join(self.target, 'alpha2.dat')
        with open(victim, 'rb') as f:
            content = f.read()
        self.wait_title('Ravendole', 'the main window')
        self.focus_file_list()
        self.keys.key('ctrl+Home', 'Down', 'shift+Delete')
        question = self.wait_window(MESSAGE, 'Ravendole', 'the shred confirmation')
        if not any('alpha2.dat' in n.name for n in question.walk()):
            raise Failure('the shred confirmation does not name the selected file')
        self.tab_to(MESSAGE, 'Ravendole', lambda n: n.role == 'push button' and n.name in ('Oui', 'Yes'),
                    'the Yes button of the shred confirmation')
        self.keys.key('space')
        self.deadlines.wait('the shredded file to go', lambda: not os.path.exists(victim), timeout=120)
        self.deadlines.wait('the shred to finish', lambda: self.window(MESSAGE, '.*') is None
                            and self.status_text() == f'{FILE_COUNT - 1} objets dans ce dossier', timeout=60)
        left = sorted(os.listdir(self.target))
        if left != ['alpha1.dat', 'alpha3.dat']:
            raise Failure(f'after the shred the folder holds {left}')
        if not os.path.exists(os.path.join(self.source, 'alpha2.dat')):
            raise Failure('the shred took the original of the copy too')
        # No temporary copy or renamed remnant keeps the bytes anywhere in the program's reach
        # (the original it was copied from aside).
        probe = content[1000:1064]
        for folder, _, files in os.walk(self.sandbox):
            for name in files:
                path = os.path.join(folder, name)
                if path == os.path.join(self.source, 'alpha2.dat') or not stat.S_ISREG(os.lstat(path).st_mode):
                    continue
                with open(path, 'rb') as f:
                    if probe in f.read():
                        raise Failure(f'the shredded bytes are still in {path}')

    def purge_preview(self):
        if not self.isolated:
            log('purge preview skipped: /var/tmp, one of its folders, can be put in a sandbox only by '
                'root allowed to mount (unshare --mount)')
            return
        log('preview the purge (sandboxed folders; nothing is purged)')
        self.wait_title('Ravendole', 'the main window')
        self.keys.key('ctrl+alt+e')
        self.wait_window('dialog', 'Purge', 'the purge window')
        self.wait_title('Purge.*', 'the purge window')
        junk = os.path.join(self.tmp, 'e2e-junk.tmp')
        self.deadlines.wait('the preview to list the sandbox temporary file', lambda: any(
            junk in n.name for n in (self.window('dialog', 'Purge') or self.main_window()).walk()), timeout=60)
        folders = settings_names(self.config, 'Fldrs2purge')
        if self.tmp + '/' not in folders and self.tmp not in folders:
            raise Failure(f'the purge does not look at the sandbox temporary folder: {folders}')
        for folder in folders:
            if folder.startswith('/') and not folder.startswith(self.sandbox) and folder != '/var/tmp':
                raise Failure(f'the purge looks at {folder}, outside the sandbox')
        self.keys.key('Escape')
        self.deadlines.wait('the purge window to close', lambda: self.window('dialog', 'Purge') is None)
        for kept in (junk, os.path.join(self.var_tmp, 'e2e-junk-var.tmp')):
            if not os.path.exists(kept):
                raise Failure(f'closing the purge preview removed {kept}')

    def choose_english(self):
        log('switch to English in the preferences')
        self.wait_title('Ravendole', 'the main window')
        self.keys.key('alt+o')
        self.deadlines.wait('the Tools menu', lambda: self._menu_open('Préférences...'))
        self.keys.key('Return')
        self.wait_window('dialog', 'Préférences', 'the preferences window')
        self.wait_title('Préférences.*', 'the preferences window')
        self.tab_to('dialog', 'Préférences', lambda n: n.role == 'radio button' and n.name == 'Français',
                    'the language choice')
        self.keys.key('Down')
        self.wait_window(MESSAGE, 'Ravendole', 'the restart notice')
        self.deadlines.wait('the English choice in the settings',
                            lambda: settings_value(self.config, 'Preferences', 'FnumLangue') == 1)
        self.keys.key('Return')
        self.deadlines.wait('the notice to close', lambda: self.window(MESSAGE, 'Ravendole') is None)
        english = self.window('dialog', 'Préférences').find('radio button', 'English')
        if english is None or not english.has(STATE_CHECKED):
            raise Failure('the preferences do not show English as chosen')
        self.keys.key('Escape')
        self.deadlines.wait('the preferences to close', lambda: self.window('dialog', 'Préférences') is None)
        self.quit()

    def _menu_open(self, first_entry):
        found = self.window('frame', 'Ravendole', menus=True)
        return found is not None and any(n.role == 'menu item' and n.name == first_entry and n.has(12)
                                         for n in found.walk())

    def quit(self):
        self.wait_title('Ravendole', 'the main window')
        self.keys.key('alt+F4')
        self.deadlines.wait('the program to end', lambda: not self.program.running(), timeout=60)
        if self.program.process.returncode != 0:
            raise Failure(f'the program ended with status {self.program.process.returncode}')

    def restart_in_english(self):
        log('restart: English captions')
        self.launch()
        self.deadlines.wait('the main window in English', self._english_menus, timeout=60)
        if self.window('dialog', '.*') is not None:
            raise Failure('the language question came again although a language was chosen')
        self.wait_title('Ravendole', 'the main window')
        self.keys.key('ctrl+alt+f')
        self.wait_title('Search.*', 'the search window in English')
        self.keys.key('alt+F4')
        self.deadlines.wait('the search window to close', lambda: self.window('filler', 'Search') is None)
        self.quit()

    def _english_menus(self):
        found = self.main_window()
        if found is None:
            return False
        bar = found.find('menu bar')
        titles = [n.name for n in bar.children] if bar else []
        return 'File' in titles and 'Tools' in titles

    # ----- the whole run -----

    def save_evidence(self):
        """Screenshot, widget tree and where the program's stderr is, for a failed run."""
        shot = os.path.join(self.out, 'failure.png')
        if self.desktop and self.desktop.display and screenshot(self.env, shot):
            print(f'screenshot: {shot}')
        try:
            tree = self.app_tree() if self.program and self.program.running() else None
            if tree is not None:
                path = os.path.join(self.out, 'widget-tree.txt')
                with open(path, 'w') as f:
                    f.write(tree.dump())
                print(f'widget tree: {path}')
        except Exception as error:  # the evidence is best effort: the failure is reported anyway
            print(f'no widget tree: {error}')
        for i in range(1, self.launches + 1):
            path = os.path.join(self.out, f'program-stderr-{i}.txt')
            print(f'program stderr (start {i}): {path}')
            with open(path, errors='replace') as f:
                tail = f.read()[-3000:]
            if tail.strip():
                print(tail)

    def run(self):
        try:
            self.prepare()
            self.start_desktop()
            self.first_start()
            self.copy_and_paste()
            self.search()
            self.shred()
            self.purge_preview()
            self.choose_english()
            self.restart_in_english()
            log('passed')
            return 0
        except Failure as failure:
            print(f'FAIL: {failure}')
            self.save_evidence()
            return 1
        except Exception:   # a fault of the driver itself: the same evidence helps
            traceback.print_exc()
            print('FAIL: the driver stopped on an unexpected error')
            self.save_evidence()
            return 1
        finally:
            if self.program:
                self.program.kill()
            if self.desktop:
                self.desktop.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--exe', required=True, help='the program to run')
    parser.add_argument('--out', required=True, help='output folder (sandbox, logs, failure evidence)')
    parser.add_argument('--time-scale', type=float, default=1.0, help='stretch every deadline (slow builds)')
    parser.add_argument('--skip', metavar='REASON', help='skip the run, saying why')
    args = parser.parse_args()
    if args.skip:
        print(f'SKIP: {args.skip}')
        return SKIP
    if shutil.which('Xvfb') is None:
        print('SKIP: Xvfb is not installed (apt-get install xvfb): no X server to run the program on')
        return SKIP
    os.makedirs(args.out, exist_ok=True)
    try:
        require_tools(['openbox', 'xdotool', 'xprop', 'dbus-daemon', 'import'])
    except Failure as failure:
        print(f'FAIL: {failure}')
        return 1
    return Run(args).run()


if __name__ == '__main__':
    sys.exit(main())
