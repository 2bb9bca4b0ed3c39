#!/usr/bin/python3
# A new build deployed over the last one, as a static host serves it from a sub-path, with and without caching
# headers: a page held open across the deploy goes on with its own build and says a new one is ready, the next loads
# bring the new build whole, and the player's levels and another site's cache on the same origin stay.
import os
import re
import shutil
import subprocess
import sys
import time

from coilweb import SOURCE_DIR, Site, WebTest, game_cells, level_bytes, main, stamp, wait_until

UNDER = 'anything'

# Which build the page runs: the mark its program's script set, and the one in its module's custom section.
RUNNING = '''const done = arguments[arguments.length - 1];
  coilCode.then((m) => done([window.coilBuild || null,
    new TextDecoder().decode(WebAssembly.Module.customSections(m, 'coil-build')[0] || new ArrayBuffer(0))]),
    (e) => done(['failed', String(e)]));'''

# Caches named as the workers before scoped names named theirs.
OURS_BEFORE, THEIRS_BEFORE = 'coilrun-0123456789abcdef', 'coilrun-fedcba9876543210'

# The caches of the page's origin.
CACHES = 'const done = arguments[arguments.length - 1]; caches.keys().then(done, (e) => done(["failed: " + e]));'


def leb128(n):
    out = bytearray()
    while True:
        byte, n = n & 0x7f, n >> 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def make_build(site, folder, mark):
    """The site's copy as the tests serve it, with the mark in its programs' scripts and modules (a custom section,
    which the engine ignores), named and listed anew as the build names and lists it: a build whose pages, scripts,
    modules and worker all differ from another's, at the cost of a copy."""
    shutil.copytree(site, folder)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name.endswith('.js') and name != 'sw.js':
            with open(path, 'a', encoding='utf-8') as f:
                f.write(f'\n;window.coilBuild = "{mark}";\n')
        elif name.endswith('.wasm'):
            section = b'coil-build'
            payload = leb128(len(section)) + section + mark.encode()
            with open(path, 'ab') as f:
                f.write(b'\x00' + leb128(len(payload)) + payload)
    stamp(folder)


class Host:
    """tools/serve-web serving a folder from the sub-path /anything/ with the caching header given, on a port of its
    own, the first build deployed."""

    def __init__(self, root, cache_control, build):
        self.site = os.path.join(root, UNDER)
        self.deployed = 0
        self.deploy(build)
        self.process = subprocess.Popen([sys.executable, os.path.join(SOURCE_DIR, 'tools', 'serve-web'),
                                         '--cache-control', cache_control, '--under', UNDER, self.site, '0'],
                                        stdout=subprocess.PIPE, text=True)
        found = re.search(r'http://127\.0\.0\.1:(\d+)/', self.process.stdout.readline())
        if not found or int(found.group(1)) in Site.used:
            Site.end(self.process)
            raise RuntimeError('serve-web gave no port of its own')
        Site.used.add(int(found.group(1)))
        self.url = f'http://127.0.0.1:{found.group(1)}/{UNDER}/'

    def deploy(self, build):
        """The build's folder in place of the last one at once, as a host swaps a published folder. Its files are new
        to the host: the host's Last-Modified answers a browser's If-Modified-Since. That counts whole seconds, so a
        build deployed within the second of the last one would be answered "not modified": deploys here are a second
        apart at least, as a host's are."""
        while int(time.time()) <= self.deployed:
            time.sleep(0.05)
        new = self.site + '.new'
        shutil.copytree(build, new, copy_function=shutil.copyfile)
        if os.path.isdir(self.site):
            shutil.rmtree(self.site)
        os.rename(new, self.site)
        self.deployed = int(time.time())

    def stop(self):
        Site.end(self.process)


class Deploy(WebTest):
    def setUp(self):
        super().setUp()
        self.builds = {}
        for mark in '123':
            self.builds[mark] = os.path.join(self.work, 'build' + mark)
            make_build(self.site.folder, self.builds[mark], mark)

    def running(self):
        script, module = self.driver.execute_async_script(RUNNING)
        self.assertEqual(script, module, 'a script of one build and a module of another')
        return script

    def caches(self):
        return self.driver.execute_async_script(CACHES)

    def visit(self, host):
        """Loads the game's page: the build it runs, once its main form shows and the chooser lists the player's
        levels."""
        self.driver.get(host.url + 'coilrun.html')
        self.wait_form('Snake')
        build = self.running()
        chooser = self.open_chooser()
        self.assertEqual([name for name, _ in self.items(chooser)], self.shipped_levels() + ['mine.dat'],
                         f'build {build}')
        self.click(self.button(chooser, 'Cancel'))
        self.wait_gone(chooser, 'the chooser')
        return build

    def settle_updates(self):
        """Waits for the browser's look for a new worker, which it starts after each load: one still under way when
        the next build lands would answer the next look with the last build's worker, the two being one job."""
        self.assertIsNone(self.driver.execute_async_script('''const done = arguments[arguments.length - 1];
          navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => done(), (e) => done(String(e)));'''))

    def notice(self):
        return self.js('const n = document.getElementById("coil-update"); return n ? n.textContent : null')

    def test_a_new_build_never_breaks_a_page_and_comes_with_the_next_load(self):
        for cache_control in ('max-age=600', 'none'):
            with self.subTest(cache_control):
                self.deploy_over_an_open_page(Host(os.path.join(self.work, 'host-' + cache_control), cache_control,
                                                   self.builds['1']))

    def deploy_over_an_open_page(self, host):
        try:
            # The offline copies that workers of before kept under "coilrun-" and a digest, whatever their site: one of
            # this site (it holds this site's front page), one of another site on the origin. Made from a page of the
            # origin outside the site, which no worker serves.
            self.driver.get(host.url.replace(f'/{UNDER}/', '/'))
            self.assertIsNone(self.driver.execute_async_script(f'''const done = arguments[arguments.length - 1];
              Promise.all([["{OURS_BEFORE}", "{host.url}"], ["{THEIRS_BEFORE}", "/elsewhere/"]].map(([name, page]) =>
                caches.open(name).then((c) => c.put(page, new Response("kept before")))))
                .then(() => done(), (e) => done(String(e)));'''))
            self.driver.get(host.url + 'coilrun.html')
            self.wait_form('Snake')
            wait_until(lambda: self.js('return navigator.serviceWorker.controller !== null'),
                       'the service worker to take the page')
            self.import_level('mine.dat', level_bytes({(1, 1), (18, 18)}))
            self.assertIsNone(self.driver.execute_async_script('''const done = arguments[arguments.length - 1];
              caches.open('another site').then((c) => c.put('/elsewhere/page.html', new Response('theirs')))
                .then(() => done(), (e) => done(String(e)));'''))
            # Visits within the host's ten minutes: the browser's HTTP cache holds the first build's files.
            self.assertEqual(self.visit(host), '1')
            self.assertEqual(self.visit(host), '1')

            self.settle_updates()
            host.deploy(self.builds['2'])
            # The page left open: the browser looks for a new version of the worker, as a load of the site in another
            # tab has it do, and the new one takes the page over.
            self.js('navigator.serviceWorker.getRegistration().then((r) => r.update())')
            wait_until(lambda: self.notice(), 'the open page to say a new version is ready')
            self.assertEqual(self.notice(), 'A new version is ready: reload')
            self.assertEqual(self.running(), '1', 'the open page changed its build')
            picked = self.pick('01-open.dat')
            k, _ = self.first_paint_after(picked)
            self.assert_first_picture(game_cells(self.picture(k)))
            self.assertEqual(self.visit(host), '2')

            # A deploy no page has seen: the first load may still be the last build; the second is the new one.
            self.settle_updates()
            host.deploy(self.builds['3'])
            self.driver.get(host.url + 'coilrun.html')
            self.wait_form('Snake')
            if self.running() != '3':
                wait_until(lambda: self.notice(), 'the page to learn of the new version')
            for _ in range(2):
                self.assertEqual(self.visit(host), '3')

            names = self.caches()
            self.assertIn('another site', names)
            self.assertIn(THEIRS_BEFORE, names)
            self.assertNotIn(OURS_BEFORE, names)
            self.assertLessEqual(len([n for n in names if n.startswith('coilrun ')]), 2,
                                 f'old builds kept: {names}')
            self.assertIsNotNone(self.stored_level('mine.dat'))
        finally:
            host.stop()


if __name__ == '__main__':
    main()
