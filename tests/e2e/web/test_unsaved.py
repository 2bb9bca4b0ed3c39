#!/usr/bin/python3
# No work lost by the page: leaving Coilwork with changes not saved asks first, a link opened on it asks before it
# drops them, "Add a level file" asks against what the store holds now (another page may have saved meanwhile), and
# a file too large for a level is refused before it is read.
import os

from selenium.common.exceptions import NoAlertPresentException, WebDriverException
from selenium.webdriver.common.by import By

from coilweb import ENGINE, WebTest, level_bytes, main, wait_until

CODE = 'A' * 67  # an empty field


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

    def test_a_level_file_is_added_against_what_the_store_holds_now(self):
        self.open_editor()
        theirs = level_bytes({(5, 5)})
        # Another page of the site stores theirs.dat after this one read the store.
        self.driver.execute_async_script('''const [bytes, done] = arguments;
          const open = indexedDB.open('coilrun', 1);
          open.onsuccess = () => {
            const tx = open.result.transaction('Levels', 'readwrite');
            tx.objectStore('Levels').put({ bytes: new Uint8Array(bytes), mtime: Date.now() }, 'theirs.dat');
            tx.oncomplete = () => { open.result.close(); done(); };
          };''', list(theirs))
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


if __name__ == '__main__':
    main()
