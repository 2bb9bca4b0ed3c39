# The harness of the browser build's end-to-end tests: the site served on a free port of this machine, one browser
# engine (COIL_WEB_ENGINE: chromium, firefox or webkit) behind one interface, a probe in every page that keeps each
# picture put on a canvas and each input event with the page's own clock, and readers of the forms, labels and field
# cells the page shows. Chromium and WebKit are driven through selenium (chromedriver, WebKitWebDriver with
# MiniBrowser in an X server of the test's own), Firefox through puppeteer-core over WebDriver BiDi
# (firefox-bridge.mjs); the tests reach each through the same selenium-like driver and elements.
import base64
import io
import json
import math
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import JavascriptException, StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.mouse_button import MouseButton
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
SITE = os.environ.get('COIL_WEB_SITE_DIR', os.path.join(SOURCE_DIR, 'build-web', 'site'))
FIELD_PICTURE = os.environ.get('COIL_FIELD_PICTURE', '')
ENGINE = os.environ.get('COIL_WEB_ENGINE', 'chromium')
ENGINES = ('chromium', 'firefox', 'webkit')
SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests

# Generous: a loaded two-core machine starts Chromium and compiles the WebAssembly slowly.
WAIT = 30

GRID = 20
CELL = 20
FIELD = GRID * CELL
WHITE, BLACK = b'\xff\xff\xff', b'\x00\x00\x00'
SILVER, MONEY_GREEN, SKY_BLUE = b'\xc0\xc0\xc0', b'\xc0\xdc\xc0', b'\xa6\xca\xf0'

# The main form's labels by their corner in its client area.
LABELS = {(416, 16): 'score', (416, 64): 'level', (416, 112): 'next', (184, 120): 'start', (160, 80): 'gameover'}

# Runs in every page before its own scripts.
PROBE = r'''
(() => {
  const probe = { paints: [], inputs: [] };
  Object.defineProperty(window, 'coilProbe', { value: probe });
  // The layer puts each picture whole, or the part of it that changed. The probe keeps the part that went onto the
  // canvas, and a picture is every part put on that canvas up to it: copying each whole picture made garbage enough
  // for the collector to stall the page during the timings the tests take.
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x = 0, y = 0, w = image.width,
                                                              h = image.height) {
    put.apply(this, arguments);
    const { width, height } = image;
    const x0 = Math.max(0, Math.min(x, x + w)), x1 = Math.min(width, Math.max(x, x + w));
    const y0 = Math.max(0, Math.min(y, y + h)), y1 = Math.min(height, Math.max(y, y + h));
    const part = new Uint8ClampedArray(Math.max(0, x1 - x0) * Math.max(0, y1 - y0) * 4);
    for (let row = y0; row < y1; row++)
      part.set(image.data.subarray((row * width + x0) * 4, (row * width + x1) * 4), (row - y0) * (x1 - x0) * 4);
    // The labels' texts are the ones the step that drew the picture set: a later step may have changed them by the
    // time a test reads them.
    probe.paints.push({ t: performance.now(), canvas: this.canvas, width, height, x0, y0, x1, y1, part,
                        labels: Array.from(document.querySelectorAll('.coil-label'),
                                           (l) => [parseInt(l.style.left), parseInt(l.style.top), l.textContent]) });
  };
  probe.picture = (k) => {
    const { canvas, width, height } = probe.paints[k];
    const data = new Uint8ClampedArray(width * height * 4);
    for (const p of probe.paints.slice(0, k + 1)) {
      if (p.canvas !== canvas || p.width !== width || p.height !== height) continue;
      for (let row = p.y0; row < p.y1; row++)
        data.set(p.part.subarray((row - p.y0) * (p.x1 - p.x0) * 4, (row - p.y0 + 1) * (p.x1 - p.x0) * 4),
                 (row * width + p.x0) * 4);
    }
    return data;
  };
  // What the page's policy refused, and where the text below the forms lay once the page was parsed, before the
  // program started: the probe runs ahead of the policy, as a browser's own script would.
  probe.violations = [];
  document.addEventListener('securitypolicyviolation',
                            (e) => probe.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  document.addEventListener('DOMContentLoaded', () => {
    probe.parsed = { forms: document.querySelectorAll('.coil-form').length, window: [innerWidth, innerHeight],
                     below: Array.from(document.querySelectorAll('.levels, .hint'),
                                       (e) => e.getBoundingClientRect().top + scrollY) };
  });
  for (const type of ['click', 'keydown', 'mousedown', 'touchmove', 'touchend'])
    window.addEventListener(type, (e) => probe.inputs.push({ type, t: performance.now() }), true);
  probe.base64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };
})();
'''

# The shown form whose caption is arguments[0], or null.
FIND_FORM = '''
return Array.from(document.querySelectorAll('.coil-form')).find((f) => f.isConnected && f.style.display !== 'none'
  && f.querySelector('.coil-title').textContent === arguments[0]) || null;
'''


def main():
    """Runs the tests named on the command line, or says why there is nothing to test; a test that says its engine
    cannot make what it needs ends as skipped, with its reason in the output."""
    if not os.path.isfile(os.path.join(SITE, 'index.html')):
        print(f'Skipped: no browser site in {SITE} (make web builds it)')
        sys.exit(SKIPPED)
    if ENGINE not in ENGINES:
        sys.exit(f'COIL_WEB_ENGINE={ENGINE}: one of {", ".join(ENGINES)}')
    try:
        result = unittest.main(module='__main__', verbosity=2, exit=False).result
    finally:
        Kept.end()
    if not result.wasSuccessful():
        sys.exit(1)
    # A test skipped as a whole; one that skipped some of its cases passed the rest, and said why in its output.
    skipped = {test.id() for test, _ in result.skipped if not hasattr(test, 'test_case')}
    sys.exit(SKIPPED if result.testsRun and len(skipped) == result.testsRun else 0)


class Unsupported(unittest.SkipTest):
    """What this engine's driver cannot do here; the test that needs it says so and is reported as skipped."""


def wait_until(predicate, what, timeout=WAIT, every=0.02):
    """The predicate's first true value, polled until the timeout; the test fails naming what it waited for."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'waited {timeout} s in vain for {what}')
        time.sleep(every)


def level_bytes(walls):
    """A level file: 400 little-endian int32 cell codes, column by column, walls at the (x, y) given."""
    return struct.pack('<400i', *(1 if (k // GRID, k % GRID) in walls else 0 for k in range(GRID * GRID)))


def level_codes(data):
    return list(struct.unpack('<400i', data))


def colours_inside(rgba, x, y, margin_low, margin_high, width=FIELD):
    colours = set()
    for j in range(margin_low, CELL - margin_high):
        row = ((y * CELL + j) * width + x * CELL) * 4
        for i in range(margin_low, CELL - margin_high):
            colours.add(bytes(rgba[row + i * 4:row + i * 4 + 3]))
    return colours


def game_cells(rgba):
    """Each cell of the game's field: 'empty', 'wall', 'snake', 'food' or 'other', keyed by (x, y). Only the inside
    of a cell counts: its last row and column are its outline, its first two may hold a neighbour's shadow."""
    kinds = (('snake', {MONEY_GREEN, WHITE}, MONEY_GREEN), ('food', {SKY_BLUE, WHITE}, SKY_BLUE),
             ('wall', {SILVER, BLACK}, SILVER), ('empty', {WHITE}, WHITE))
    cells = {}
    for x in range(GRID):
        for y in range(GRID):
            inside = colours_inside(rgba, x, y, 2, 1)
            cells[x, y] = next((k for k, allowed, mark in kinds if mark in inside and inside <= allowed), 'other')
    return cells


def editor_cells(rgba):
    """Each cell of the editor's field: 'wall' (silver, black cross-hatch), 'empty' (white) or 'other'."""
    cells = {}
    for x in range(GRID):
        for y in range(GRID):
            inside = colours_inside(rgba, x, y, 1, 1)
            cells[x, y] = ('empty' if inside == {WHITE} else
                           'wall' if inside == {SILVER, BLACK} else 'other')
    return cells


def where(cells, kind):
    return {xy for xy, k in cells.items() if k == kind}


def stamp(folder):
    """Names the programs' files in a copy of the site after their contents and lists every file's digest in its
    service worker anew, as the build does: the worker keeps no file whose bytes differ from the list."""
    with open(os.path.join(folder, 'sw.js'), encoding='utf-8') as f:
        release = re.search(r'const Release = "([^"]*)"', f.read()).group(1)
    subprocess.run(['cmake', f'-DSITE={folder}', f'-DSOURCE={os.path.join(SOURCE_DIR, "packaging", "web")}',
                    f'-DRELEASE={release}', '-P', os.path.join(SOURCE_DIR, 'packaging', 'web', 'StampSite.cmake')],
                   check=True)


class Site:
    """tools/serve-web serving a copy of the site on a port of 127.0.0.1 the system picks, until stop(). Every page
    of the copy runs the probe before its own scripts: no driver of every engine can add a script to a page."""

    def __init__(self, work):
        self.folder = os.path.join(work, 'site')
        shutil.copytree(SITE, self.folder)
        for page in os.listdir(self.folder):
            if page.endswith('.html'):
                path = os.path.join(self.folder, page)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                text, found = re.subn(r'<head>', lambda m: m.group(0) + '<script>' + PROBE + '</script>', text, count=1)
                assert found, f'{page} has no <head>'
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)
        stamp(self.folder)
        # A port this process has served on is never taken again: a browser kept from test to test holds each
        # origin's storage and offline copy, which a later test on the same port would find.
        refused = []
        try:
            while True:
                self.process, self.port = self.serve()
                if self.port not in Site.used:
                    break
                refused.append(self.process)
        finally:
            for process in refused:
                Site.end(process)
        Site.used.add(self.port)
        self.url = f'http://127.0.0.1:{self.port}/'

    used = set()

    def serve(self):
        process = subprocess.Popen([sys.executable, os.path.join(SOURCE_DIR, 'tools', 'serve-web'), self.folder, '0'],
                                   stdout=subprocess.PIPE, text=True)
        line = process.stdout.readline()
        found = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
        if not found:
            Site.end(process)
            raise RuntimeError(f'serve-web said {line!r}')
        return process, int(found.group(1))

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.terminate()
            process.wait(WAIT)
        process.stdout.close()

    def stop(self):
        Site.end(self.process)

    def answers(self):
        try:
            socket.create_connection(('127.0.0.1', self.port), timeout=5).close()
            return True
        except OSError:
            return False


# The window the tests play in, in CSS pixels, and the device pixel ratio.
WINDOW = (1000, 800)


class Browser:
    """One engine's browser with a profile of its own: the driver the tests script, and what each engine does its
    own way (pointer, keys, touch, files in and out, screenshots). settings are the engine's own, given as it starts
    (Chromium's switches, Firefox's preferences)."""

    def __init__(self, profile, downloads, window=WINDOW, ratio=1, settings=None):
        self.profile, self.downloads, self.window, self.ratio = profile, downloads, window, ratio
        self.driver = None
        if settings and type(self) not in settings:
            raise Unsupported(f'{ENGINE} has no setting for this here')

    def quit(self):
        if self.driver:
            try:
                for line in self.logs():
                    print('page:', line)
            finally:
                self.driver.quit()
                self.driver = None

    def logs(self):
        return []

    def upload(self, element, path):
        element.send_keys(path)

    def screenshot(self):
        """What the browser shows in its viewport, in device pixels, as RGB."""
        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert('RGB')

    def click_at(self, x, y, button):
        """A press and release at the viewport's point (x, y), through the engine's standard actions."""
        b = {'left': MouseButton.LEFT, 'right': MouseButton.RIGHT, 'middle': MouseButton.MIDDLE}[button]
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down(b).pointer_up(b)
        actions.perform()

    def key(self, key):
        ActionChains(self.driver).send_keys(key).perform()

    def chord(self, held, key):
        """The modifier held pressed, the key (if any) pressed and released meanwhile, the modifier released."""
        chain = ActionChains(self.driver).key_down(held)
        if key:
            chain.send_keys(key)
        chain.key_up(held).perform()

    def touch(self, points):
        raise Unsupported(f'{ENGINE} cannot make touch input here')

    def show_at(self, window, ratio):
        """Another window size, in CSS pixels, and device pixel ratio, as a window dragged to another screen has:
        False where the engine takes a ratio only as it starts."""
        if ratio != self.ratio:
            return False
        self.driver.set_window_size(*window)
        self.window = window
        return True


class Chromium(Browser):
    def __init__(self, profile, downloads, window=WINDOW, ratio=1, settings=None):
        super().__init__(profile, downloads, window, ratio, settings)
        options = webdriver.ChromeOptions()
        for argument in ('--headless=new', '--no-sandbox', f'--window-size={window[0]},{window[1]}',
                         f'--force-device-scale-factor={ratio}', f'--user-data-dir={profile}', '--no-first-run',
                         '--no-default-browser-check', *(settings or {}).get(Chromium, ())):
            options.add_argument(argument)
        options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                                  'download.prompt_for_download': False})
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)

    def quit(self):
        """Ends Chromium and waits until it has let go of its profile, so that another may take it."""
        super().quit()
        wait_until(lambda: not os.path.lexists(os.path.join(self.profile, 'SingletonLock')),
                   'Chromium to let go of its profile')

    def logs(self):
        return [f"{e.get('level')} {e.get('message')}" for e in self.driver.get_log('browser')]

    def click_at(self, x, y, button):
        mask = {'left': 1, 'right': 2, 'middle': 4}[button]
        for kind, buttons in (('mousePressed', mask), ('mouseReleased', 0)):
            self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': button,
                                                                     'buttons': buttons, 'clickCount': 1})

    def touch(self, points):
        for k, (x, y) in enumerate(points):
            self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
                'type': 'touchStart' if k == 0 else 'touchMove', 'touchPoints': [{'x': x, 'y': y}]})
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def show_at(self, window, ratio):
        # Measured here: a ratio the protocol's emulation changes tells the page nothing (no resize, no media query
        # change) until the size changes too; and a page laid out after such a change, or after both, is placed a
        # fraction of a device pixel off where Chromium started at that ratio places it. The ratio is the one it
        # started with.
        if ratio != self.ratio:
            return False
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': window[0], 'height': window[1], 'deviceScaleFactor': ratio, 'mobile': False})
        self.window = window
        return True

    def screenshot(self):
        # The viewport at the device pixels the emulation gives it.
        shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
        return Image.open(io.BytesIO(base64.b64decode(shot['data']))).convert('RGB')


class XServer:
    """Xvfb on a display it picks itself (-displayfd), so that runs side by side never take the same one."""

    def __init__(self, width, height):
        read, write = os.pipe()
        self.process = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', f'{width}x{height}x24',
                                         '-nolisten', 'tcp'], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b''
        with os.fdopen(read, 'rb') as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError('Xvfb named no display')
        self.display = ':' + number.decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(WAIT)


class WebKit(Browser):
    """MiniBrowser under WebKitWebDriver in an X server of its own. Its device pixel ratio is GTK's window scale,
    which is whole: GDK_SCALE."""

    def __init__(self, profile, downloads, window=WINDOW, ratio=1, settings=None):
        if ratio != int(ratio):
            raise Unsupported(f'WebKitGTK takes only a whole device pixel ratio (GDK_SCALE), not {ratio}')
        super().__init__(profile, downloads, window, ratio, settings)
        # Room for the window and its toolbar at that scale.
        self.x = XServer((window[0] + 200) * int(ratio), (window[1] + 200) * int(ratio))
        # Downloads go to the desktop's download folder, which GLib reads from the user's folders file.
        config = os.path.join(profile, 'config')
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, 'user-dirs.dirs'), 'w') as f:
            f.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        environment = dict(os.environ, DISPLAY=self.x.display, GDK_SCALE=str(int(ratio)), HOME=profile,
                           XDG_CONFIG_HOME=config)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
        options.add_argument('--automation')
        saved = dict(os.environ)
        os.environ.update(environment)
        try:
            self.driver = webdriver.WebKitGTK(executable_path='/usr/bin/WebKitWebDriver', options=options)
        except Exception:
            self.x.stop()
            raise
        finally:
            os.environ.clear()
            os.environ.update(saved)
        # The window's size, toolbar included; its viewport is what is left below the toolbar.
        self.driver.set_window_size(*window)

    def quit(self):
        try:
            super().quit()
        finally:
            self.x.stop()


class FirefoxElement:
    """An element of the page in Firefox, with the part of selenium's WebElement the tests use."""

    def __init__(self, driver, number):
        self.driver, self.number = driver, number

    def __eq__(self, other):
        return isinstance(other, FirefoxElement) and other.number == self.number

    def __hash__(self):
        return self.number

    def _js(self, script, *args):
        return self.driver.execute_script(script, self, *args)

    @property
    def text(self):
        return self._js('return arguments[0].innerText')

    @property
    def tag_name(self):
        return self._js('return arguments[0].tagName.toLowerCase()')

    @property
    def rect(self):
        return self._js('const r = arguments[0].getBoundingClientRect(); '
                        'return {x: r.left, y: r.top, width: r.width, height: r.height};')

    def get_attribute(self, name):
        return self._js('const e = arguments[0], n = arguments[1]; '
                        'return n in e && typeof e[n] !== "object" ? e[n] : e.getAttribute(n);',
                        'className' if name == 'class' else name)

    def is_displayed(self):
        return self._js('const e = arguments[0]; '
                        'return e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible";')

    def click(self):
        x, y = self._js('const e = arguments[0]; e.scrollIntoView({block: "nearest"}); '
                        'const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];')
        self.driver.bridge('mouse', x=x, y=y, button='left', action='click')

    def send_keys(self, text):
        if self._js('return arguments[0].type === "file"'):
            self.driver.bridge('upload', element=self.number, files=[text])
            return
        self._js('arguments[0].focus()')
        for part in re.split(r'(\n|\ue007)', text):
            if part in ('\n', Keys.ENTER):
                self.driver.bridge('key', key='Enter')
            elif part:
                self.driver.bridge('type', text=part)

    def find_element(self, by, value):
        return self.driver._find(by, value, self, True)

    def find_elements(self, by, value):
        return self.driver._find(by, value, self, False)


class FirefoxDriver:
    """The part of selenium's WebDriver the tests use, over firefox-bridge.mjs."""

    def __init__(self, launch):
        self.process = subprocess.Popen(['node', os.path.join(os.path.dirname(__file__), 'firefox-bridge.mjs')],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.bridge('launch', **launch)

    def bridge(self, cmd, **args):
        self.process.stdin.write(json.dumps({'cmd': cmd, **args}) + '\n')
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f'the Firefox bridge ended during {cmd}')
        answer = json.loads(line)
        if 'error' in answer:
            if 'stale element' in answer['error']:
                raise StaleElementReferenceException(answer['error'])
            raise JavascriptException(f'{cmd}: {answer["error"]}')
        return answer['value']

    def _out(self, value):
        if isinstance(value, list):
            return [self._out(v) for v in value]
        if isinstance(value, dict):
            if set(value) == {'coilElement'}:
                return FirefoxElement(self, value['coilElement'])
            return {k: self._out(v) for k, v in value.items()}
        return value

    def _in(self, value):
        if isinstance(value, FirefoxElement):
            return {'coilElement': value.number}
        if isinstance(value, (list, tuple)):
            return [self._in(v) for v in value]
        return value

    def execute_script(self, script, *args):
        return self._out(self.bridge('script', body=script, args=self._in(args)))

    def execute_async_script(self, script, *args):
        return self._out(self.bridge('script', body=script, args=self._in(args), **{'async': True}))

    def _find(self, by, value, within, one):
        selector = {By.ID: lambda v: '#' + v, By.CSS_SELECTOR: lambda v: v, By.TAG_NAME: lambda v: v}[by](value)
        found = self.execute_script('return Array.from((arguments[0] || document).querySelectorAll(arguments[1]))',
                                    within, selector)
        if one:
            if not found:
                raise AssertionError(f'no element {selector}')
            return found[0]
        return found

    def find_element(self, by, value):
        return self._find(by, value, None, True)

    def find_elements(self, by, value):
        return self._find(by, value, None, False)

    def get(self, url):
        self.bridge('get', url=url)

    def refresh(self):
        self.bridge('refresh')

    @property
    def current_url(self):
        return self.bridge('url')

    def quit(self):
        try:
            self.bridge('quit')
        finally:
            self.process.stdin.close()
            self.process.wait(WAIT)
            self.process.stdout.close()


class Firefox(Browser):
    def __init__(self, profile, downloads, window=WINDOW, ratio=1, settings=None):
        super().__init__(profile, downloads, window, ratio, settings)
        self.driver = FirefoxDriver({'profile': profile, 'downloads': downloads, 'width': window[0],
                                     'height': window[1], 'ratio': ratio,
                                     'prefs': (settings or {}).get(Firefox, {})})

    def logs(self):
        return self.driver.bridge('logs')

    def upload(self, element, path):
        self.driver.bridge('upload', element=element.number, files=[path])

    def screenshot(self):
        return Image.open(io.BytesIO(base64.b64decode(self.driver.bridge('screenshot')))).convert('RGB')

    def click_at(self, x, y, button):
        self.driver.bridge('mouse', x=x, y=y, button=button, action='click')

    # Selenium's key codes, in puppeteer's names.
    KEYS = {Keys.SPACE: ' ', Keys.ARROW_UP: 'ArrowUp', Keys.ARROW_DOWN: 'ArrowDown', Keys.ARROW_LEFT: 'ArrowLeft',
            Keys.ARROW_RIGHT: 'ArrowRight', Keys.ENTER: 'Enter', Keys.RETURN: 'Enter', Keys.ESCAPE: 'Escape',
            Keys.TAB: 'Tab', Keys.DELETE: 'Delete', Keys.BACKSPACE: 'Backspace', Keys.SHIFT: 'Shift',
            Keys.CONTROL: 'Control', Keys.ALT: 'Alt', Keys.META: 'Meta', Keys.F1: 'F1', Keys.F12: 'F12'}

    def key(self, key):
        self.driver.bridge('key', key=self.KEYS.get(key, key))

    def chord(self, held, key):
        self.driver.bridge('chord', held=self.KEYS[held], key=self.KEYS.get(key, key))

    def touch(self, points):
        self.driver.bridge('touch', points=[list(p) for p in points])

    def show_at(self, window, ratio):
        self.driver.bridge('viewport', width=window[0], height=window[1], ratio=ratio)
        self.window, self.ratio = window, ratio
        return True


BROWSERS = {'chromium': Chromium, 'firefox': Firefox, 'webkit': WebKit}


class Kept:
    """The browser a test leaves to the next one of this process: starting one takes seconds. It runs on a profile
    of the process's own, and each test serves the site on a port of its own, so that no test finds another's
    storage; the downloads folder is emptied for each."""
    browser = None
    folder = None

    @classmethod
    def profile(cls):
        """The kept browser's profile and its downloads folder, emptied."""
        if cls.folder is None:
            cls.folder = tempfile.mkdtemp(prefix='coil-web-e2e-browser-')
        downloads = os.path.join(cls.folder, 'downloads')
        shutil.rmtree(downloads, ignore_errors=True)
        os.mkdir(downloads)
        return os.path.join(cls.folder, 'profile'), downloads

    @classmethod
    def take(cls, window, ratio):
        """The kept browser if it shows that window at that ratio and still answers, else None."""
        browser, cls.browser = cls.browser, None
        if browser is not None and (browser.window, browser.ratio) == (window, ratio):
            try:
                browser.driver.execute_script('return 1')
                return browser
            except Exception as e:
                print(f'the kept browser no longer answers ({e}): another is started')
        if browser is not None:
            browser.quit()
        return None

    @classmethod
    def leave(cls, browser):
        """Keeps the browser a test ends with, on a blank page, unless the test ended it."""
        if browser.driver is None:
            return
        try:
            for line in browser.logs():
                print('page:', line)
            browser.driver.get('about:blank')
        except Exception:
            browser.quit()
            raise
        cls.browser = browser

    @classmethod
    def end(cls):
        try:
            if cls.browser is not None:
                cls.browser.quit()
                cls.browser = None
        finally:
            if cls.folder is not None:
                shutil.rmtree(cls.folder, ignore_errors=True)
                cls.folder = None


class WebTest(unittest.TestCase):
    """A site server of the test's own, stopped when it ends, and a browser: the one the test before left, where
    the test wants the usual one, or one on a profile of the test's own, ended with it."""

    # A test that starts its browsers itself, each at a ratio of its own, says so.
    BROWSER_AT_START = True

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='coil-web-e2e-')
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.downloads = os.path.join(self.work, 'downloads')
        os.mkdir(self.downloads)
        self.site = Site(self.work)
        self.addCleanup(self.site.stop)
        if self.BROWSER_AT_START:
            self.start_browser()

    def start_browser(self, window=WINDOW, ratio=1, profile=None, settings=None):
        """The browser at that window and ratio: on the process's own profile, kept for the next test (started again
        on it, it finds what the site stored), or on the profile of the test's own called profile, where it may start
        with settings of its engine ({Chromium: switches, Firefox: preferences}; another engine is Unsupported)."""
        if profile is None:
            folder, downloads = Kept.profile()
            self.browser = Kept.take(window, ratio) or BROWSERS[ENGINE](folder, downloads, window, ratio)
            self.addCleanup(Kept.leave, self.browser)
        else:
            self.browser = BROWSERS[ENGINE](os.path.join(self.work, profile), os.path.join(self.work, 'downloads'),
                                            window, ratio, settings)
            self.addCleanup(self.browser.quit)
        self.driver = self.browser.driver
        self.downloads = self.browser.downloads

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    # ---- pages and forms ----

    def open(self, page, caption):
        self.driver.get(self.site.url + page)
        return self.wait_form(caption)

    def open_game(self):
        return self.open('coilrun.html', 'Snake')

    def open_editor(self):
        form = self.open('coilwork.html', 'EditorForm')
        # Shown, it paints its empty cells.
        self.wait_paints(1)
        return form

    def form(self, caption):
        return self.js(FIND_FORM, caption)

    def wait_form(self, caption):
        """The form once it shows, and once the page has fitted the forms to the window: that waits for the page to
        be laid out, as a user's eye does."""
        form = wait_until(lambda: self.form(caption), f'the form "{caption}"')
        self.next_frames()
        return form

    def wait_gone(self, form, what):
        def gone():
            try:
                return not self.js('return arguments[0].isConnected && arguments[0].style.display !== "none"', form)
            except StaleElementReferenceException:
                return True  # taken off the page
        wait_until(gone, f'{what} to close')

    def button(self, form, caption):
        return next(b for b in form.find_elements(By.CSS_SELECTOR, 'button.coil-button') if self.text(b) == caption)

    def text(self, element):
        """The element's text as the page holds it (WebKit's driver reads some elements' text as empty)."""
        return self.js('return arguments[0].textContent', element)

    def rect(self, element):
        """The element's box on the page in CSS pixels, as selenium's rect gives it (WebKit's driver refuses it for
        an element behind a box)."""
        return self.js('const r = arguments[0].getBoundingClientRect(); '
                       'return {x: r.left, y: r.top, width: r.width, height: r.height};', element)

    def menu_item(self, form, caption):
        """The form's menu item called caption, its menu opened."""
        form.find_element(By.CSS_SELECTOR, 'button.coil-menu-title').click()
        return next(i for i in form.find_elements(By.CSS_SELECTOR, 'button.coil-menu-item') if self.text(i) == caption)

    def save_in_editor(self, name):
        """Save on the editor's menu, the level called name in the Save As dialog."""
        self.menu_item(self.form('EditorForm'), 'Save').click()
        dialog = self.wait_form('Save As')
        dialog.find_element(By.TAG_NAME, 'input').send_keys(name + Keys.ENTER)
        self.wait_gone(dialog, 'the Save As dialog')

    def boxes(self):
        return self.js('return document.querySelectorAll(".coil-box").length')

    def labels(self):
        """The main form's labels: {name: (text, shown)}."""
        rows = self.js('''return Array.from(document.querySelectorAll('.coil-label')).map((l) => [
          parseInt(l.style.left), parseInt(l.style.top), l.textContent,
          l.offsetParent !== null && getComputedStyle(l).visibility === 'visible']);''')
        return {LABELS[left, top]: (text, shown) for left, top, text, shown in rows}

    def label(self, name):
        corner = next(c for c, n in LABELS.items() if n == name)
        return self.js('''return Array.from(document.querySelectorAll('.coil-label')).find((l) =>
          parseInt(l.style.left) === arguments[0] && parseInt(l.style.top) === arguments[1]);''', *corner)

    def shown(self, name):
        return self.labels()[name][1]

    def watch_shown(self, name):
        """From now on the page notes the time at which the label called name first shows."""
        self.js('''const [label, name] = arguments;
          const shows = () => getComputedStyle(label).visibility === 'visible';
          new MutationObserver(() => {
            if (shows() && !coilProbe[name]) coilProbe[name] = performance.now();
          }).observe(label, { attributes: true, attributeFilter: ['style'] });''', self.label(name), name)

    def shown_at(self, name):
        return self.js('return coilProbe[arguments[0]]', name)

    # ---- the chooser ----

    def open_chooser(self):
        self.label('start').click()
        return self.wait_form('Choose Level!!!')

    def items(self, form):
        """The list's names and which of them is selected."""
        return self.js('''return Array.from(arguments[0].querySelectorAll('.coil-item')).map((i) =>
          [i.textContent, i.classList.contains('coil-selected')]);''', form)

    def pick(self, name):
        """Start, the level called name, Ok: the page's time of the click on Ok."""
        chooser = self.open_chooser()
        item = next(i for i in chooser.find_elements(By.CSS_SELECTOR, '.coil-item') if self.text(i) == name)
        item.click()
        self.assertIn([name, True], self.items(chooser))
        picked = self.click(self.button(chooser, 'Ok'))
        self.wait_gone(chooser, 'the chooser')
        return picked

    # ---- the probe ----

    def paint_times(self):
        return self.js('return coilProbe.paints.map((p) => p.t)')

    def wait_paints(self, count):
        return wait_until(lambda: len(self.paint_times()) >= count and self.paint_times(), f'{count} pictures')

    def first_paint_after(self, t):
        """Index and time of the first picture after the page's time t, once there is one."""
        return wait_until(lambda: next(((k, p) for k, p in enumerate(self.paint_times()) if p > t), None),
                          f'a picture after {t:.0f} ms')

    def last_paint_before(self, t):
        """Index of the last picture before the page's time t: what the page showed then."""
        return max(k for k, p in enumerate(self.paint_times()) if p < t)

    def picture(self, k):
        """The RGBA bytes of the k-th picture put on a canvas."""
        return base64.b64decode(self.js('return coilProbe.base64(coilProbe.picture(arguments[0]))', k))

    def picture_labels(self, k):
        """The main form's label texts as they stood when the k-th picture was put: {name: text}."""
        rows = self.js('return coilProbe.paints[arguments[0]].labels', k)
        return {LABELS[left, top]: text for left, top, text in rows}

    def canvas_pixels(self):
        """The RGBA bytes the field's canvas shows now."""
        return base64.b64decode(self.js('''const c = document.querySelector('canvas.coil-image');
          return coilProbe.base64(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);'''))

    def input_after(self, kind, t):
        """The page's time of its first input event of this kind after its time t."""
        return wait_until(lambda: self.js('''const i = coilProbe.inputs.find((i) => i.type === arguments[0] &&
          i.t > arguments[1]); return i ? i.t : null;''', kind, t), f'a {kind} event')

    def next_frames(self):
        """Until the page has drawn two frames more: what it does at its next frame is done and on the screen."""
        self.driver.execute_async_script('requestAnimationFrame(() => requestAnimationFrame(arguments[0]));')

    def settle(self):
        """Until the field's box stays put from frame to frame: a page shown on another screen lays itself out again
        at its next frame, and once more if that brings or takes away a scroll bar. A page that is laid out anew at
        every frame fails here."""
        boxes = self.driver.execute_async_script('''const done = arguments[0], boxes = [];
          const c = document.querySelector('canvas.coil-image');
          const frame = () => {
            const r = c.getBoundingClientRect();
            boxes.push([r.left, r.top, r.width, r.height]);
            const n = boxes.length;
            if (n >= 4 && [1, 2, 3].every((k) => boxes[n - k].join() === boxes[n - k - 1].join()) || n >= 60)
              done(boxes);
            else
              requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);''')
        self.assertLess(len(boxes), 60, f'the field\'s box at each frame: {boxes[-4:]}')

    def now(self):
        return self.js('return performance.now()')

    def wait_page_time(self, t, what):
        """Until the page's clock passes t: how long nothing may happen, measured where it would happen."""
        wait_until(lambda: self.now() > t, what, timeout=WAIT + (t - self.now()) / 1000)

    # ---- input ----

    def click(self, element):
        """Clicks the element: the page's time of the click."""
        t = self.now()
        element.click()
        return self.input_after('click', t)

    def key(self, key):
        """Presses and releases the key: the page's time of its keydown."""
        t = self.now()
        self.browser.key(key)
        return self.input_after('keydown', t)

    def press(self, px, py, button='left'):
        """A press and release of the mouse button on the field's canvas pixel (px, py): at whole CSS pixels, as a
        mouse gives them, chosen so that the page's scaling lands on that very pixel."""
        r = self.js('''const c = document.querySelector('canvas.coil-image'), r = c.getBoundingClientRect();
          return [r.left, r.top, r.width / c.width, r.height / c.height];''')
        x = next(x for x in range(math.floor(r[0] + px * r[2]) - 1, math.ceil(r[0] + (px + 1) * r[2]) + 1)
                 if math.floor((x - r[0]) / r[2]) == px)
        y = next(y for y in range(math.floor(r[1] + py * r[3]) - 1, math.ceil(r[1] + (py + 1) * r[3]) + 1)
                 if math.floor((y - r[1]) / r[3]) == py)
        self.click_at(x, y, button)

    def click_at(self, x, y, button='left'):
        """A press and release of the mouse button at the page's point (x, y), whatever lies there."""
        self.browser.click_at(x, y, button)

    def touch(self, *points):
        """touchStart at the first point, touchMove through the others, touchEnd; points in CSS pixels. The page's
        time of the event that makes the gesture: the first move of a swipe, the end of a tap."""
        t = self.now()
        self.browser.touch(points)
        return self.input_after('touchmove' if len(points) > 1 else 'touchend', t)

    def field_centre(self):
        r = self.js('const r = document.querySelector("canvas.coil-image").getBoundingClientRect(); '
                    'return [r.left + r.width / 2, r.top + r.height / 2];')
        return r[0], r[1]

    # ---- levels in and out of the browser ----

    def import_level(self, name, data):
        """Brings a file from the computer into the browser's Levels folder, as #coil-import does."""
        path = os.path.join(self.work, name)
        with open(path, 'wb') as f:
            f.write(data)
        self.browser.upload(self.driver.find_element(By.ID, 'coil-import'), path)
        wait_until(lambda: self.js('return document.getElementById("coil-notice").textContent')
                   .startswith(name + ' is added'), f'{name} to be added')

    def export_level(self, name):
        """The bytes #coil-export downloads for the level called name."""
        self.driver.find_element(By.ID, 'coil-export').click()
        dialog = self.wait_form('Download a level')
        dialog.find_element(By.TAG_NAME, 'input').send_keys(name + Keys.ENTER)
        path = os.path.join(self.downloads, name)

        def finished():
            # Firefox puts an empty file under the final name when a download starts and renames its
            # .part over it at the end; Chromium writes to a .crdownload. A level is never empty.
            unfinished = any(f.endswith(('.part', '.crdownload')) for f in os.listdir(self.downloads))
            return not unfinished and os.path.exists(path) and os.path.getsize(path) > 0
        wait_until(finished, f'the download of {name}')
        with open(path, 'rb') as f:
            return f.read()

    def shipped_levels(self):
        return sorted(os.listdir(os.path.join(SITE, 'Levels')), key=str.lower)

    def stored_level(self, name, version=1):
        """The bytes the browser's storage holds for the level called name, or None."""
        found = self.driver.execute_async_script('''const [name, version, done] = arguments;
          const open = indexedDB.open('coilrun', version);
          open.onerror = () => done(null);
          open.onsuccess = () => {
            const get = open.result.transaction('Levels').objectStore('Levels').get(name);
            const answer = (found) => { open.result.close(); done(found ? coilProbe.base64(found.bytes) : null); };
            get.onsuccess = () => answer(get.result);
            get.onerror = () => answer(null);
          };''', name, version)
        return None if found is None else base64.b64decode(found)

    # ---- the game ----

    def assert_first_picture(self, cells):
        """The snake after its first step: row 7, columns 4 to 6 (3 to 6 had it eaten food there)."""
        snake = where(cells, 'snake')
        self.assertLessEqual({(4, 7), (5, 7), (6, 7)}, snake, cells)
        self.assertLessEqual(snake, {(3, 7), (4, 7), (5, 7), (6, 7)})
        self.assertEqual(len(where(cells, 'food')), 1)
        self.assertEqual(where(cells, 'other'), set())
