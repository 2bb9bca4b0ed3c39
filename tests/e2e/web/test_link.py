#!/usr/bin/python3
# A level that travels as a link: made on the editor's page in one browser profile, opened in a fresh one, added,
# listed by the chooser and played with its walls; a taken name, a link opened twice, the front page, and links
# that hold no level and store nothing.
import re
import struct

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from coilweb import WebTest, game_cells, level_bytes, main, wait_until, where

# Walls off the snake's row, so that its first steps show them all.
WALLS = {(0, 0), (19, 19), (10, 3), (12, 15), (2, 11)}
# The diagonal (x, x) and its code, worked out apart from the program.
DIAGONAL = {(x, x) for x in range(20)}
DIAGONAL_CODE = 'AQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIAAABAAAAIAQAAACAAAAQAgAAAEAIA'
EMPTY_CODE = 'A' * 67


class LevelLink(WebTest):
    def fresh_profile(self, name):
        """The browser started again on a profile of its own that has never seen the site."""
        self.browser.quit()
        self.start_browser(profile=name)

    def open_link(self, url):
        """Opens the address afresh, as a link followed from elsewhere does."""
        self.driver.get('about:blank')
        self.driver.get(url)

    def offer(self):
        """The offer's text and its buttons once it shows; no form of the program shows meanwhile."""
        panel = wait_until(lambda: self.js('const p = document.getElementById("coil-link");'
                                           'return p && !p.hidden ? p : null'), 'the offer of a linked level')
        self.assertEqual(self.js('return document.querySelectorAll(".coil-form").length'), 0)
        buttons = panel.find_elements(By.TAG_NAME, 'button')
        return self.text(panel.find_element(By.TAG_NAME, 'p')), {self.text(b): b for b in buttons}

    def notice(self):
        return wait_until(lambda: self.js('const n = document.getElementById("coil-notice");'
                                          'return n.hidden ? "" : n.textContent'), 'the page to say what it did')

    def fragment(self):
        return self.js('return location.hash')

    def stored_names(self):
        return self.driver.execute_async_script('''const done = arguments[0];
          const open = indexedDB.open('coilrun', 1);
          open.onerror = () => done(null);
          open.onsuccess = () => {
            const names = open.result.transaction('Levels').objectStore('Levels').getAllKeys();
            names.onsuccess = () => { open.result.close(); done(names.result.sort()); };
          };''')

    def folder(self):
        return self.js("return CoilLevels.files.names('/coilrun/Levels').filter((n) => n[0] !== '.').sort()")

    def make_link(self, name, clicked=False):
        """Link to a level… on the editor's page (unless clicked already), for the level file called name: the part
        of the page it fills."""
        if not clicked:
            self.driver.find_element(By.ID, 'coil-link-make').click()
        dialog = self.wait_form('Link to a level')
        dialog.find_element(By.TAG_NAME, 'input').send_keys(name + Keys.ENTER)
        self.wait_gone(dialog, 'the Link to a level dialog')
        return wait_until(lambda: self.js('const m = document.getElementById("coil-link-made");'
                                          'return m.hidden ? null : m'), 'the link')

    def test_a_link_made_in_the_editor_gives_a_fresh_profile_the_level(self):
        self.open_editor()
        for x, y in WALLS:
            self.press(x * 20 + 10, y * 20 + 10)
        # Link to a level… clicked in the same moment as Save, while the level is still on its way to the store,
        # opens once it is stored.
        self.menu_item(self.form('EditorForm'), 'Save').click()
        dialog = self.wait_form('Save As')
        dialog.find_element(By.TAG_NAME, 'input').send_keys('gift box')
        self.js('arguments[0].click(); document.getElementById("coil-link-make").click()', self.button(dialog, 'Save'))
        made = self.make_link('gift box.dat', clicked=True)
        url = self.text(made.find_element(By.CSS_SELECTOR, 'code'))
        self.assertRegex(url, '^' + re.escape(self.site.url) + r'coilrun\.html#level=[A-Za-z0-9_-]{67}&name=gift%20box$')
        # Selectable as text, and a Copy button where the browser has a clipboard for pages.
        # WebKit knows the property by its prefixed name only.
        self.assertEqual(self.js('const s = getComputedStyle(arguments[0]); return s.userSelect || s.webkitUserSelect',
                                 made.find_element(By.CSS_SELECTOR, 'code')), 'all')
        self.assertEqual([self.text(b) for b in made.find_elements(By.TAG_NAME, 'button')], ['Copy'])

        self.fresh_profile('fresh')
        self.open_link(url)
        text, buttons = self.offer()
        self.assertEqual(text, 'This link brings a level: gift box.')
        self.assertEqual(list(buttons), ['Add gift box to your levels', 'Not now'])
        buttons['Add gift box to your levels'].click()
        self.wait_form('Snake')
        self.assertEqual(self.notice(), 'gift box.dat is added to your levels.')
        self.assertEqual(self.fragment(), '')
        self.assertEqual(self.stored_level('gift box.dat'), level_bytes(WALLS))
        picked = self.pick('gift box.dat')
        k, _ = self.first_paint_after(picked)
        cells = game_cells(self.picture(k))
        self.assertEqual(where(cells, 'wall'), WALLS)
        self.assert_first_picture(cells)
        # Answered: a reload offers nothing again.
        self.driver.refresh()
        self.wait_form('Snake')
        self.assertTrue(self.js('return document.getElementById("coil-link").hidden'))

    def test_a_taken_name_asks_and_the_same_level_is_only_listed(self):
        self.open_game()
        self.import_level('maze.dat', level_bytes({(1, 1)}))
        url = self.site.url + 'coilrun.html#level=' + DIAGONAL_CODE + '&name=maze'
        for free, answer, stored in (
                ('maze-2', 'Not now', {'maze.dat': {(1, 1)}}),
                ('maze-2', 'Add it as maze-2', {'maze.dat': {(1, 1)}, 'maze-2.dat': DIAGONAL}),
                ('maze-3', 'Replace your maze', {'maze.dat': DIAGONAL, 'maze-2.dat': DIAGONAL})):
            with self.subTest(answer):
                self.open_link(url)
                text, buttons = self.offer()
                self.assertEqual(text, 'This link brings a level called maze, and one of your levels has that name '
                                       'but other walls.')
                self.assertEqual(list(buttons), ['Add it as ' + free, 'Replace your maze', 'Not now'])
                buttons[answer].click()
                self.wait_form('Snake')
                self.assertEqual(self.fragment(), '')
                for name, walls in stored.items():
                    self.assertEqual(self.stored_level(name), level_bytes(walls), name)
                self.assertEqual(self.stored_names(), sorted(stored))
        # The same level under the same name: listed as it is, nothing asked; from the front page too.
        self.open_link(self.site.url + 'index.html#level=' + DIAGONAL_CODE + '&name=maze')
        self.wait_form('Snake')
        self.assertEqual(self.notice(), 'maze.dat is in your levels already.')
        self.assertTrue(self.js('return document.getElementById("coil-link").hidden'))
        self.assertEqual(self.js('return location.pathname + location.hash'), '/coilrun.html')
        chooser = self.open_chooser()
        self.assertEqual([n for n, _ in self.items(chooser)], self.shipped_levels() + ['maze-2.dat', 'maze.dat'])

    def test_a_link_without_a_name_and_on_the_page_open_already(self):
        self.open_link(self.site.url + 'coilwork.html#level=' + DIAGONAL_CODE)
        text, buttons = self.offer()
        self.assertEqual(text, 'This link brings a level: level from a link.')
        buttons['Add level from a link to your levels'].click()
        self.wait_form('EditorForm')
        self.assertEqual(self.stored_level('level from a link.dat'), level_bytes(DIAGONAL))
        # A link opened on the page that is open already changes only its fragment: the level is offered all the same.
        self.driver.get(self.site.url + 'coilwork.html#level=' + EMPTY_CODE + '&name=blank')
        text, buttons = self.offer()
        self.assertEqual(text, 'This link brings a level: blank.')
        buttons['Not now'].click()
        self.wait_form('EditorForm')
        self.assertEqual(self.fragment(), '')
        self.assertEqual(self.stored_names(), ['level from a link.dat'])

    def test_a_level_with_other_cells_points_to_download(self):
        self.open_editor()
        self.import_level('food.dat', struct.pack('<400i', *([0] * 399 + [3])))
        made = self.make_link('food.dat')
        self.assertEqual(self.text(made), 'food.dat cannot go in a link: cell (19, 19) is neither wall nor empty, and a link '
                                    'holds walls and empty cells only. Download a level… saves it as a file to send '
                                    'instead.')

    def test_a_link_that_holds_no_level_stores_nothing(self):
        rows = (('too short', 'level=' + EMPTY_CODE[1:] + '&name=x',
                 'its code has 66 characters instead of 67'),
                ('not base64url', 'level=' + EMPTY_CODE[1:] + '+&name=x',
                 "character 67 of its code is not one of base64url's (A-Z, a-z, 0-9, - and _)"),
                ('bits past the 400th', 'level=' + EMPTY_CODE[1:] + 'B&name=x', 'its code sets bits after the 400th'),
                ('no file name', 'level=' + EMPTY_CODE + '&name=..%2Fx', 'its name "../x" is not a file name'),
                # x, then "tad.exe" shown right to left: "xexe.dat"
                ('a bidirectional override', 'level=' + EMPTY_CODE + '&name=x%E2%80%AEtad.exe',
                 'its name holds a control character'),
                ('a bidirectional isolate', 'level=' + EMPTY_CODE + '&name=%E2%81%A7maze',
                 'its name holds a control character'))
        self.open_game()
        for case, fragment, why in rows:
            with self.subTest(case):
                self.open_link(self.site.url + 'coilrun.html#' + fragment)
                self.wait_form('Snake')
                self.assertEqual(self.notice(), 'This link holds no level: ' + why + '. Nothing was added to your levels.')
                self.assertTrue(self.js('return document.getElementById("coil-notice").classList.contains("coil-link-refused")'))
                self.assertTrue(self.js('return document.getElementById("coil-link").hidden'))
                self.assertEqual(self.fragment(), '')
                self.assertEqual(self.stored_names(), [])
                self.assertEqual(self.folder(), self.shipped_levels())


if __name__ == '__main__':
    main()
