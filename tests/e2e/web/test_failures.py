#!/usr/bin/python3
# What the page says when the program cannot go on: its code missing or broken on the server, a trap in it, a wait
# of the page's that fails, a browser without WebAssembly. Each is made on purpose; the page tells it in plain words
# where the program's end shows, with Start again, and never stays blank or frozen.
import glob
import os

from selenium.webdriver.common.by import By

from coilweb import WebTest, main, wait_until


class Failures(WebTest):
    def ended(self):
        """The text the page shows where the program's end shows, once it shows, and that its Start again is there."""
        text = wait_until(lambda: self.js('const e = document.getElementById("coil-ended");'
                                          'return e && !e.hidden ? e.textContent : ""'), 'the page to say it ended')
        start = self.driver.find_element(By.CSS_SELECTOR, '#coil-ended button')
        self.assertEqual(self.text(start), 'Start again')
        self.assertEqual(self.js('return Array.from(document.querySelectorAll(".coil-form"))'
                                 '.filter((f) => f.style.display !== "none").length'), 0)
        return text

    def test_the_programs_code_missing_or_broken(self):
        # Damaged where the host keeps it (a cut upload, an error page in its place): under the name the page asks for.
        [wasm] = glob.glob(os.path.join(self.site.folder, 'Coilrun.*.wasm'))
        with open(wasm, 'rb') as f:
            whole = f.read()
        for case, damaged in (('missing', None), ('cut short', whole[:len(whole) // 2]),
                              ('not WebAssembly', b'<html>Not found</html>')):
            with self.subTest(case):
                if damaged is None:
                    os.remove(wasm)
                else:
                    with open(wasm, 'wb') as f:
                        f.write(damaged)
                self.driver.get('about:blank')
                self.driver.get(self.site.url + 'coilrun.html')
                self.assertIn('Coilrun could not be loaded', self.ended())

    def test_a_trap_in_the_programs_code(self):
        self.open_game()
        # An image no control has: reading it leaves the program's memory.
        self.js('setTimeout(() => Module._CoilImagePixels(-16), 0)')
        self.assertIn('Coilrun has stopped on an error in its code', self.ended())

    def test_a_wait_that_fails(self):
        self.open_editor()
        self.js("Coil.fileDialog = () => Promise.reject(new Error('broken on purpose'))")
        self.menu_item(self.form('EditorForm'), 'Save').click()
        text = self.ended()
        self.assertIn('Coilwork has stopped', text)
        self.assertIn('broken on purpose', text)
        # The page answers again: its own buttons work.
        self.driver.find_element(By.CSS_SELECTOR, '#coil-ended button').click()
        self.wait_form('EditorForm')

    def test_a_browser_without_webassembly(self):
        # As a browser that has it turned off (or never had it): the page's scripts find no WebAssembly. Chromium's
        # own switch for it (--js-flags=--noexpose_wasm) leaves it there in version 156, measured.
        page = os.path.join(self.site.folder, 'coilrun.html')
        with open(page, encoding='utf-8') as f:
            text = f.read()
        with open(page, 'w', encoding='utf-8') as f:
            f.write(text.replace('<head>', '<head><script>delete window.WebAssembly;</script>', 1))
        self.driver.get(self.site.url + 'coilrun.html')
        self.assertIn('Coilrun needs WebAssembly', self.ended())

if __name__ == '__main__':
    main()
