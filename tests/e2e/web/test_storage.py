#!/usr/bin/python3
# What the browser keeps for the player: a level across a restart of the browser, the old level when the browser
# refuses to store a new one, and the whole game once the site is gone (the service worker's offline copy).
import os
import subprocess

from selenium.webdriver.common.by import By

from coilweb import ENGINE, Firefox, WebTest, game_cells, level_bytes, main, wait_until

# Firefox's whole temporary storage in KB for the test of a full store: its smallest that the site's pages and
# offline copy still fit in.
FIREFOX_LIMIT_KB = 2048
# The file system Chromium's profile is on, for the same test: room for the profile, the site's offline copy and the
# store.
CHROMIUM_DISK_MB = 64


class Storage(WebTest):
    def test_a_level_is_kept_across_a_browser_restart(self):
        self.open_game()
        self.import_level('kept.dat', level_bytes({(0, 0), (19, 19)}))
        if ENGINE == 'webkit':
            # MiniBrowser under its driver (--automation) keeps every session's storage in memory, and it has no
            # option for a folder of its own: a restart starts empty whatever the page does. What WebKit can show
            # here is a fresh start of the page, which reads the store anew.
            self.driver.get('about:blank')
        else:
            self.browser.quit()
            # The same profile, and the same origin: the site's port stays.
            self.start_browser()
        self.open_game()
        chooser = self.open_chooser()
        self.assertEqual([name for name, _ in self.items(chooser)], self.shipped_levels() + ['kept.dat'])

    def test_a_save_the_browser_refuses_keeps_the_old_level_and_says_so(self):
        old = level_bytes({(2, 2)})
        self.open_editor()
        self.import_level('mine.dat', old)
        for case, refusal, text in (
                ('storage full', "throw new DOMException('no room', 'QuotaExceededError')", 'Disk full.'),
                ('storage refused', "throw new DOMException('not here', 'InvalidStateError')",
                 'File access denied.')):
            with self.subTest(case):
                self.js("window.coilPut = window.coilPut || IDBObjectStore.prototype.put;"
                        f"IDBObjectStore.prototype.put = function () {{ {refusal}; }};")
                self.press(10, 10)
                self.save_in_editor('mine')
                question = self.wait_form('Confirm Save As')
                self.click(self.button(question, 'Yes'))
                box = self.wait_form('Coilwork')
                self.assertIn('coil-error', box.get_attribute('class').split())
                self.assertEqual(self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text')), text)
                self.click(self.button(box, 'OK'))
                self.wait_gone(box, 'the error box')
                self.js('IDBObjectStore.prototype.put = window.coilPut;')
                # Kept in the store and in the folder the programs read: a reload and an Open both find the old one.
                self.assertEqual(self.stored_level('mine.dat'), old)
                self.assertEqual(self.js("return Array.from(CoilLevels.files.read('/coilrun/Levels/mine.dat'))"), list(old))
        self.open_game()
        chooser = self.open_chooser()
        self.assertIn('mine.dat', [name for name, _ in self.items(chooser)])

    def refused_save(self, name, text, over=True):
        """A press on the field and a save as name (over the level there), which the store refuses: the error box's
        text is text."""
        self.press(10, 10)
        self.save_in_editor(name)
        if over:
            self.click(self.button(self.wait_form('Confirm Save As'), 'Yes'))
        box = self.wait_form('Coilwork')
        self.assertIn('coil-error', box.get_attribute('class').split())
        self.assertEqual(self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text')), text)
        self.click(self.button(box, 'OK'))
        self.wait_gone(box, 'the error box')

    def assert_kept_after_a_restart(self, name, data):
        """The store and, started afresh, the editor's folder still hold data under name."""
        self.assertEqual(self.stored_level(name), data)
        self.driver.get('about:blank')
        self.open_editor()
        self.assertEqual(bytes(self.js(f"return Array.from(CoilLevels.files.read('/coilrun/Levels/{name}'))")), data)

    def test_a_request_that_fails_after_it_was_made_keeps_the_old_level_and_says_so(self):
        # The store takes the request and fails it later, as a full disk or a disk's error does: an add over a level
        # that is there already fails once the store has looked.
        old = level_bytes({(2, 2)})
        self.open_editor()
        self.import_level('mine.dat', old)
        self.js('IDBObjectStore.prototype.put = function (value, key) { return this.add(value, key); };')
        self.refused_save('mine', 'File access denied.')
        self.assert_kept_after_a_restart('mine.dat', old)

    def test_a_full_store_keeps_the_old_level_and_says_disk_full(self):
        old = level_bytes({(2, 2)})
        if ENGINE == 'webkit':
            self.skipTest(f'{ENGINE} cannot limit its storage under its driver')
        self.browser.quit()
        if ENGINE == 'firefox':
            # Firefox's storage as a whole, in KB: a site's own share of it is a part of that.
            self.start_browser(profile='small', settings={Firefox: {
                'dom.quotaManager.temporaryStorage.fixedLimit': FIREFOX_LIMIT_KB}})
        elif ENGINE == 'chromium':
            # Measured with Chromium 156: the DevTools protocol's Storage.overrideQuotaForOrigin reads back as set,
            # but neither navigator.storage.estimate() nor a write to IndexedDB sees it. Chromium's room is the
            # disk's: its profile goes on a file system of CHROMIUM_DISK_MB, which the store then fills.
            self.small_disk('small', CHROMIUM_DISK_MB)
            self.start_browser(profile='small')
        self.open_editor()
        self.import_level('mine.dat', old)
        if ENGINE == 'chromium':
            self.fill_disk('small')
        else:
            self.fill_store()
        self.refused_save('mine', 'Disk full.')
        if ENGINE == 'chromium':
            # A disk with no room left opens no store at all: the player makes room first.
            os.remove(os.path.join(self.work, 'small', 'ballast'))
        self.assert_kept_after_a_restart('mine.dat', old)

    def small_disk(self, name, megabytes):
        """A file system of megabytes of its own at the test's folder name, gone with the test (root only)."""
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        made = subprocess.run(['mount', '-t', 'tmpfs', '-o', f'size={megabytes}m', 'tmpfs', folder],
                              capture_output=True, text=True)
        if made.returncode != 0:
            self.skipTest(f'no file system of its own for the profile here: {made.stderr.strip()}')
        self.addCleanup(subprocess.run, ['umount', folder], check=True)

    def fill_disk(self, name):
        """The file system at the test's folder name filled to its last byte by a file beside the profile."""
        with open(os.path.join(self.work, name, 'ballast'), 'wb', buffering=0) as f:
            for size in (1 << 20, 4096, 1):
                try:
                    while f.write(b'\0' * size):
                        pass
                except OSError:
                    pass

    def fill_store(self):
        """Records in a store of the site's own beside the levels, each size until the browser refuses one as over
        its quota, from most of the room left down to less than a level. Firefox closes a connection whose write
        was refused: each record has a connection of its own."""
        refused = self.driver.execute_async_script('''const done = arguments[0];
          // Bytes that do not compress, as a level's may not.
          const noise = (n) => {
            const a = new Uint8Array(n);
            for (let at = 0; at < n; at += 65536) crypto.getRandomValues(a.subarray(at, Math.min(n, at + 65536)));
            return a;
          };
          const put = (bytes, key) => new Promise((resolve) => {
            const open = indexedDB.open('filler', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('Bulk');
            open.onerror = () => resolve(open.error);
            open.onsuccess = () => {
              const db = open.result, tx = db.transaction('Bulk', 'readwrite');
              tx.objectStore('Bulk').put(bytes, key);
              tx.oncomplete = () => { db.close(); resolve(null); };
              tx.onabort = () => { db.close(); resolve(tx.error || new Error('aborted')); };
            };
          });
          (async () => {
            const { quota, usage } = await navigator.storage.estimate();
            const refused = [];
            let k = 0;
            for (const size of [Math.max(0, quota - usage - 128 * 1024), 65536, 8192, 1024, 256]) {
              for (let error = null; !error && k < 200;) {
                error = await put(noise(size), k++);
                if (error) refused.push(error.name);
              }
            }
            done(refused);
          })();''')
        self.assertEqual(refused, ['QuotaExceededError'] * 5)

    def test_a_store_that_cannot_be_read_at_start_is_said_and_loses_nothing(self):
        old = level_bytes({(2, 2)})
        self.open_editor()
        self.import_level('mine.dat', old)
        # A later version of the site's store, which this page cannot open.
        self.driver.execute_async_script('''const done = arguments[0];
          const open = indexedDB.open('coilrun', 2);
          open.onsuccess = () => { open.result.close(); done(); };
          open.onerror = () => done();''')
        self.driver.get('about:blank')
        self.open_editor()
        notice = wait_until(lambda: self.js('const n = document.getElementById("coil-notice");'
                                            'return n.hidden ? "" : n.textContent'), 'the page to say it')
        self.assertIn('could not be read', notice)
        # Not read, the level is not in the folder: nothing asks before the save.
        self.refused_save('mine', 'File access denied.', over=False)
        self.assertEqual(self.stored_level('mine.dat', version=2), old)

    def test_a_lost_connection_to_the_store_fails_one_save_and_the_next_opens_another(self):
        self.open_editor()
        self.import_level('mine.dat', level_bytes({(2, 2)}))
        # As Safari drops it: the connection stays, and every transaction on it fails.
        self.js("""IDBFactory.prototype.coilOpen = IDBFactory.prototype.open;
          IDBFactory.prototype.open = function (...a) { window.coilOpens = (window.coilOpens || 0) + 1;
            return this.coilOpen(...a); };
          IDBDatabase.prototype.coilTransaction = IDBDatabase.prototype.transaction;
          IDBDatabase.prototype.transaction = function () { throw new DOMException(
            'Connection to Indexed Database server lost. Refresh the page to try again', 'UnknownError'); };""")
        self.press(10, 10)
        self.save_in_editor('mine')
        self.click(self.button(self.wait_form('Confirm Save As'), 'Yes'))
        box = self.wait_form('Coilwork')
        self.assertEqual(self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text')), 'File access denied.')
        self.click(self.button(box, 'OK'))
        self.wait_gone(box, 'the error box')
        self.assertEqual(self.js('return window.coilOpens || 0'), 0, 'the failed save was tried again')
        self.js('IDBDatabase.prototype.transaction = IDBDatabase.prototype.coilTransaction;')
        self.save_in_editor('mine')
        self.click(self.button(self.wait_form('Confirm Save As'), 'Yes'))
        wait_until(lambda: self.js('return window.coilOpens'), 'the page to open the store anew')
        # The editor's own grid: the press, over an empty field.
        wait_until(lambda: self.stored_level('mine.dat') == level_bytes({(0, 0)}),
                   "the next save in the browser's storage")

    def test_the_game_plays_offline_once_loaded(self):
        self.open_game()
        wait_until(lambda: self.js('return navigator.serviceWorker.controller !== null'),
                   'the service worker to take the page')
        self.site.stop()
        self.assertFalse(self.site.answers(), 'the site still answers')
        self.driver.refresh()
        self.wait_form('Snake')
        picked = self.pick('01-open.dat')
        k, _ = self.first_paint_after(picked)
        self.assert_first_picture(game_cells(self.picture(k)))


if __name__ == '__main__':
    main()
