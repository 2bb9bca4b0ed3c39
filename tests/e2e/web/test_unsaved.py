#!/usr/bin/python3
# No work lost by the page: leaving Coilwork with changes not saved asks first, a link opened on it asks before it
# drops them, "Add a level file" asks against what the store holds now (another page may have saved meanwhile), and
# a file too large for a level is refused before it is read. Leaving while a save is still being stored asks too, and
# the save then ends stored; a level file the page's memory has no room for is "Disk full.", with nothing stored lost.
import http.server
import os
import threading

from selenium.common.exceptions import NoAlertPresentException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from coilweb import ENGINE, Firefox, WebTest, level_bytes, main, wait_until

CODE = 'A' * 67  # an empty field
# The program's memory taken to its last byte, by blocks the page keeps in held as [where, size]: the largest first,
# then each half as large down to a byte, each as often as it is given.
TAKE_MEMORY = '''const held = [];
  for (let size = 1 << 26; size >= 1; size >>= 1)
    for (let at; (at = Module._malloc(size));) held.push([at, size]);'''


class NoContent:
    """A server on 127.0.0.1 that answers every request with 204 No Content: a page sent there is asked by the
    browser whether it may be left, and then stays, as no page comes back. Counts what it answered."""

    def __init__(self):
        outer = self
        self.answered = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.answered += 1
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


class Unsaved(WebTest):
    def notice(self):
        return self.js('const n = document.getElementById("coil-notice"); return n.hidden ? "" : n.textContent')

    def upload(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, 'wb') as f:
            f.write(data)
        self.browser.upload(self.driver.find_element(By.ID, 'coil-import'), path)

    def box_text(self, box):
        return self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text'))

    def leave_asks(self):
        """Whether the page, left (reloaded), asks the browser to put its leave question. What a browser under its
        driver does with the question varies (headless Chromium never puts it): the page's answer to the browser's
        beforeunload is what the test reads, kept across the reload."""
        self.js('''sessionStorage.removeItem('coilAsked');
          window.addEventListener('beforeunload', (e) => sessionStorage.setItem('coilAsked', e.defaultPrevented));
          window.coilSamePage = true;
          setTimeout(() => location.reload(), 0);''')

        stayed = []

        def answered():
            try:
                self.driver.switch_to.alert.dismiss()  # the question, where the browser puts it: stay
                stayed.append(True)
            except (NoAlertPresentException, AttributeError, WebDriverException):
                pass
            try:
                return self.js('return sessionStorage.getItem("coilAsked")')
            except WebDriverException:
                return None
        asked = wait_until(answered, "the page's answer to leaving") == 'true'
        if not stayed:
            wait_until(lambda: self.js('return window.coilSamePage !== true && document.readyState === "complete"'),
                       'the page to be loaded again')
        return asked

    def test_leaving_with_changes_not_saved_asks(self):
        self.open_editor()
        self.assertFalse(self.leave_asks())
        self.open_editor()
        self.press(10, 10)
        self.input_after('mousedown', 0)
        self.assertTrue(self.leave_asks())
        self.open_editor()
        self.press(10, 10)
        self.input_after('mousedown', 0)
        self.save_in_editor('kept')
        wait_until(lambda: self.stored_level('kept.dat'), 'the level to be stored')
        self.assertFalse(self.leave_asks())

    def test_leaving_while_a_save_is_being_stored_asks_and_the_save_ends_stored(self):
        drawing = level_bytes({(0, 0)})
        self.open_editor()
        self.press(10, 10)
        self.input_after('mousedown', 0)
        self.save_in_editor('first')
        wait_until(lambda: self.stored_level('first.dat') == drawing, 'the first save to be stored')
        # The same drawing under another name: nothing on the field is left unsaved, only the save's storing.
        self.menu_item(self.form('EditorForm'), 'Save').click()
        dialog = self.wait_form('Save As')
        # Another connection to the store keeps a transaction over the levels open, a request at a time, as another
        # page of the site may: the store runs the save's transaction only once that one ends.
        self.driver.execute_async_script('''const done = arguments[0];
          const open = indexedDB.open('coilrun', 1);
          open.onsuccess = () => {
            const db = open.result, tx = db.transaction('Levels', 'readwrite'), levels = tx.objectStore('Levels');
            window.coilHolder = { release: false, ended: false };
            const again = () => { if (!coilHolder.release) levels.get('first.dat').onsuccess = again; };
            levels.get('first.dat').onsuccess = () => { again(); done(); };
            tx.oncomplete = () => { coilHolder.ended = true; db.close(); };
          };''')
        dialog.find_element(By.TAG_NAME, 'input').send_keys('second' + Keys.ENTER)
        self.wait_gone(dialog, 'the Save As dialog')
        wait_until(lambda: self.js("return CoilLevels.files.time('/coilrun/Levels/second.dat') >= 0"),
                   'the second save to be written')
        self.assertTrue(self.js('return Coil.waiting()'), 'the program waits for the store')

        # Leaving asks: the page's answer to the browser's beforeunload, read after the page's own handler. Where
        # the browser puts its question under its driver (Firefox), it is answered "stay"; Chromium (headless or
        # not, whatever chromedriver is told about such questions) and WebKit put none under theirs and go on, and
        # the place the page is sent to sends nothing back, so that it stays.
        elsewhere = NoContent()
        self.addCleanup(elsewhere.stop)
        if isinstance(self.browser, Firefox):
            self.driver.bridge('questions', leave='stay')
            # The browser is kept for the next test, which leaves its pages as usual.
            self.addCleanup(lambda: self.browser.driver and self.browser.driver.bridge('questions', leave='leave'))
        self.js('''window.coilSamePage = true;
          window.addEventListener('beforeunload', (e) => { window.coilAsked = e.defaultPrevented; });
          setTimeout(() => { location.href = arguments[0]; }, 0);''', elsewhere.url)
        self.assertTrue(wait_until(lambda: self.js('return window.coilAsked !== undefined') and
                                   [self.js('return window.coilAsked')], "the page's answer to leaving")[0])
        if isinstance(self.browser, Firefox):
            wait_until(lambda: self.driver.bridge('questions') == ['beforeunload'], "the browser's question")
        else:
            wait_until(lambda: elsewhere.answered, 'the page to be sent elsewhere')
        self.assertTrue(self.js('return window.coilSamePage === true && Coil.waiting()'))

        self.js('coilHolder.release = true')
        wait_until(lambda: self.js('return coilHolder.ended && !Coil.waiting()'), 'the save to end')
        self.assertIsNone(self.form('Coilwork'), 'no error box')
        self.assertEqual(self.stored_level('second.dat'), drawing)
        with self.subTest('after a restart'):
            if ENGINE == 'webkit':
                self.skipTest('MiniBrowser under its driver keeps its storage in memory: a restart starts empty')
            self.browser.quit()
            self.start_browser()
            self.open_editor()
            self.assertIn('second.dat', self.js('return CoilLevels.names()'))
            self.assertEqual(bytes(self.js("return Array.from(CoilLevels.files.read('/coilrun/Levels/second.dat'))")),
                             drawing)

    def test_a_link_opened_on_coilwork_with_changes_not_saved_asks_first(self):
        self.open_editor()
        self.press(10, 10)
        self.input_after('mousedown', 0)
        self.js('window.coilSamePage = true')
        for answer, stays in (('No', True), ('Yes', False)):
            with self.subTest(answer):
                self.js(f'location.hash = "level={CODE}&name=linked{answer}"')
                box = self.wait_form('Coilwork')
                self.assertIn('not saved', self.box_text(box))
                self.button(box, answer).click()
                if stays:
                    wait_until(lambda: 'save your level' in self.notice(), 'the page to say how to see the link')
                    self.assertTrue(self.js('return window.coilSamePage === true'))
                else:
                    wait_until(lambda: self.js('const p = document.getElementById("coil-link");'
                                               'return p && !p.hidden'), 'the offer of the linked level')

    def store_as_another_page(self, name, data):
        """The level stored under name as another page of the site stores it, after this page read the store."""
        self.driver.execute_async_script('''const [name, bytes, done] = arguments;
          const open = indexedDB.open('coilrun', 1);
          open.onsuccess = () => {
            const tx = open.result.transaction('Levels', 'readwrite');
            tx.objectStore('Levels').put({ bytes: new Uint8Array(bytes), mtime: Date.now() }, name);
            tx.oncomplete = () => { open.result.close(); done(); };
          };''', name, list(data))

    def test_a_level_file_is_added_against_what_the_store_holds_now(self):
        self.open_editor()
        theirs = level_bytes({(5, 5)})
        # Another page of the site stores theirs.dat after this one read the store.
        self.store_as_another_page('theirs.dat', theirs)
        self.upload('theirs.dat', level_bytes({(1, 1)}))
        question = self.wait_form('Add a level')
        self.assertEqual(self.box_text(question), 'theirs.dat already exists.\nDo you want to replace it?')
        self.click(self.button(question, 'No'))
        self.wait_gone(question, 'the question')
        self.assertEqual(self.stored_level('theirs.dat'), theirs)

    def test_a_file_too_large_for_a_level_is_refused_unread(self):
        self.open_editor()
        self.upload('big.dat', bytes(70 * 1024))
        box = self.wait_form('Coilwork')
        self.assertEqual(self.box_text(box), 'big.dat is not added: it holds 70 KB, and a level file holds 1600 bytes.')
        self.click(self.button(box, 'OK'))
        self.wait_gone(box, 'the error box')
        self.assertIsNone(self.stored_level('big.dat'))
        self.assertEqual(self.js("return CoilLevels.files.time('/coilrun/Levels/big.dat')"), -1)

    def test_a_level_file_the_memory_has_no_room_for_is_disk_full_and_loses_nothing(self):
        mine, theirs = level_bytes({(2, 2)}), level_bytes({(5, 5)})
        self.open_editor()
        self.import_level('mine.dat', mine)
        # Over mine.dat, the question first; and another page's level, stored since this page read the store, which
        # the page makes room for before it asks.
        for case, name, question in (('over a level', 'mine.dat', True), ('after another page saved', 'new.dat', False)):
            with self.subTest(case):
                # The program's memory taken to its last bytes, by blocks the page keeps, then the smallest given
                # back: room for a name, none for a level file's 1600 bytes.
                self.js(TAKE_MEMORY + '''
                  for (const [at, size] of held) if (size < 1024) Module._free(at);
                  window.coilHeld = held.filter(([, size]) => size >= 1024).map(([at]) => at);''')
                free = 'coilHeld.forEach((at) => Module._free(at)); coilHeld = [];'
                self.addCleanup(lambda: self.driver and self.js('window.coilHeld && ' + free))
                if not question:
                    self.store_as_another_page('theirs.dat', theirs)
                self.upload(name, level_bytes({(3, 3)}))
                if question:
                    self.click(self.button(self.wait_form('Add a level'), 'Yes'))
                box = self.wait_form('Coilwork')
                self.assertEqual(self.box_text(box), 'Disk full.')
                self.click(self.button(box, 'OK'))
                self.wait_gone(box, 'the error box')
                self.js(free)
                self.assertEqual(self.stored_level('mine.dat'), mine)
                self.assertEqual(bytes(self.js("return Array.from(CoilLevels.files.read('/coilrun/Levels/mine.dat'))")),
                                 mine)
                self.assertEqual(self.js("return CoilLevels.files.time('/coilrun/Levels/new.dat')"), -1)
        self.assertEqual(self.stored_level('theirs.dat'), theirs)
        self.assertIsNone(self.stored_level('new.dat'))
        self.driver.get('about:blank')
        self.open_editor()
        for name, data in (('mine.dat', mine), ('theirs.dat', theirs)):
            self.assertEqual(bytes(self.js(f"return Array.from(CoilLevels.files.read('/coilrun/Levels/{name}'))")), data)

    def test_a_store_with_no_room_even_for_a_name_deletes_nothing(self):
        mine = level_bytes({(2, 2)})
        self.open_editor()
        self.import_level('mine.dat', mine)
        # Every byte of the program's memory taken, then the store the program asks for after each save: the page
        # cannot even name the Levels folder to read it, and must not take it for an empty one.
        outcome = self.driver.execute_async_script(TAKE_MEMORY + '''
          const done = arguments[0];
          CoilLevels.persist().then(done, (e) => done(String(e)))
            .finally(() => held.forEach(([at]) => Module._free(at)));''')
        self.assertEqual(outcome, 1)  # the program's code for "Disk full."
        self.assertEqual(self.stored_level('mine.dat'), mine)
        self.assertEqual(bytes(self.js("return Array.from(CoilLevels.files.read('/coilrun/Levels/mine.dat'))")), mine)


if __name__ == '__main__':
    main()
