#!/usr/bin/python3
# What the browser keeps for the player: a level across a restart of the browser, the old level when the browser
# refuses to store a new one, and the whole game once the site is gone (the service worker's offline copy).
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from coilweb import ENGINE, WebTest, game_cells, level_bytes, main, wait_until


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

    def save_in_editor(self, name):
        editor = self.form('EditorForm')
        self.menu_item(editor, 'Save').click()
        dialog = self.wait_form('Save As')
        dialog.find_element(By.TAG_NAME, 'input').send_keys(name + Keys.ENTER)
        self.wait_gone(dialog, 'the Save As dialog')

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
