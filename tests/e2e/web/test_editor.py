#!/usr/bin/python3
# The editor's page in each browser engine: presses on the field at the pixels where cells meet, a level saved
# through Editor -> Save that the game's page then lists and hands back byte for byte, and a level drawn, saved and
# played with the keyboard alone.
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from coilweb import WebTest, editor_cells, level_bytes, main, wait_until, where


class Editor(WebTest):
    def walls(self):
        """The walls the editor's canvas shows once the pictures so far are on it."""
        cells = editor_cells(self.canvas_pixels())
        self.assertEqual(where(cells, 'other'), set())
        return where(cells, 'wall')

    def press_and_wait(self, px, py, button):
        """Presses the button on the canvas pixel; returns once the picture the press brought is on the canvas."""
        t = self.now()
        self.press(px, py, button)
        self.input_after('mousedown', t)
        self.first_paint_after(t)

    def test_presses_at_the_cells_edges(self):
        self.open_editor()
        self.assertEqual(self.walls(), set())
        for (px, py), button, walls in (
                ((39, 0), 'left', {(1, 0)}),                # the last pixel of cell (1, 0), not (2, 0) or (1, 19)
                ((399, 399), 'left', {(1, 0), (19, 19)}),   # the field's last pixel
                ((20, 19), 'right', {(19, 19)}),            # the first column, last row of cell (1, 0)
                ((0, 0), 'left', {(0, 0), (19, 19)})):
            with self.subTest(pixel=(px, py), button=button):
                self.press_and_wait(px, py, button)
                self.assertEqual(self.walls(), walls)
        # A middle press changes nothing; the left press after it shows once both are taken.
        self.press(399, 399, 'middle')
        self.press(100, 100, 'middle')
        self.press_and_wait(200, 200, 'left')
        self.assertEqual(self.walls(), {(0, 0), (19, 19), (10, 10)})

    def test_a_saved_level_is_listed_by_the_game_and_downloads_as_drawn(self):
        self.open_editor()
        walls = {(0, 0), (1, 0), (19, 19), (3, 3), (4, 3), (5, 3), (3, 4), (14, 12), (16, 14), (9, 9), (10, 10)}
        for x, y in sorted(walls):
            self.press_and_wait(x * 20 + 10, y * 20 + 10, 'left')
        self.assertEqual(self.walls(), walls)
        editor = self.form('EditorForm')
        self.menu_item(editor, 'Save').click()
        dialog = self.wait_form('Save As')
        self.assertIn('coil-filedialog', dialog.get_attribute('class').split())
        dialog.find_element(By.TAG_NAME, 'input').send_keys('maze' + Keys.ENTER)
        self.wait_gone(dialog, 'the Save As dialog')
        expected = level_bytes(walls)
        wait_until(lambda: self.stored_level('maze.dat') == expected, "maze.dat in the browser's storage")

        self.open_game()
        chooser = self.open_chooser()
        self.assertEqual([name for name, _ in self.items(chooser)], self.shipped_levels() + ['maze.dat'])
        self.click(self.button(chooser, 'Cancel'))
        self.wait_gone(chooser, 'the chooser')
        self.assertEqual(self.export_level('maze.dat'), expected)

    def focused(self):
        return self.js("""const a = document.activeElement;
          return a === document.querySelector('canvas.coil-image') ? 'field' :
                 a && a.classList.contains('coil-menu-title') ? 'menu' : a && a.tagName;""")

    def spoken(self):
        """The field's accessible name, and what its live region holds."""
        return self.js("""const c = document.querySelector('canvas.coil-image');
          const live = document.querySelector('.coil-client [aria-live]');
          return [c.getAttribute('aria-label'), live ? live.textContent : null];""")

    def test_a_level_drawn_by_keys_alone_is_saved_and_played(self):
        self.open_editor()
        for _ in range(3):
            if self.focused() == 'field':
                break
            self.key(Keys.TAB)
        self.assertEqual(self.focused(), 'field')
        # A page whose window lacks the system's focus (headless Firefox's) hears of no focus changes: there the
        # cursor comes with the first key used on the field.
        if self.js('return document.hasFocus()'):
            wait_until(lambda: where(editor_cells(self.canvas_pixels()), 'other') == {(0, 0)},
                       'Tab bringing the cursor, in the first cell')
        self.assertEqual(where(editor_cells(self.canvas_pixels()), 'wall'), set())
        self.assertEqual(self.spoken()[0], 'column 0, row 0, empty')
        # To (6, 7), the first cell the snake enters; Enter walls the next cell and Delete empties it again.
        for key in [Keys.ARROW_LEFT, Keys.ARROW_UP] + [Keys.ARROW_RIGHT] * 6 + [Keys.ARROW_DOWN] * 7 + [Keys.SPACE]:
            self.key(key)
        wait_until(lambda: self.spoken() == ['column 6, row 7, wall'] * 2, 'the cell spoken')
        for key, heard in ((Keys.ARROW_RIGHT, 'column 7, row 7, empty'), (Keys.ENTER, 'column 7, row 7, wall'),
                           (Keys.DELETE, 'column 7, row 7, empty'), (Keys.ARROW_RIGHT, 'column 8, row 7, empty')):
            self.key(key)
            wait_until(lambda: self.spoken() == [heard] * 2, heard)
        self.next_frames()
        cells = editor_cells(self.canvas_pixels())
        self.assertEqual(where(cells, 'wall'), {(6, 7)})
        self.assertEqual(where(cells, 'other'), {(8, 7)}, 'the cursor shows on its cell alone')

        # Tab goes on round to the menu, which is the page's own buttons.
        self.key(Keys.TAB)
        self.assertEqual(self.focused(), 'menu')
        self.menu_item(self.form('EditorForm'), 'Save').click()
        dialog = self.wait_form('Save As')
        dialog.find_element(By.TAG_NAME, 'input').send_keys('keyed' + Keys.ENTER)
        self.wait_gone(dialog, 'the Save As dialog')
        wait_until(lambda: self.stored_level('keyed.dat') == level_bytes({(6, 7)}), "keyed.dat in the browser's storage")

        self.open_game()
        self.watch_shown('gameover')
        self.pick('keyed.dat')
        wait_until(lambda: self.shown('gameover') and self.shown('start'), 'Game Over on the wall drawn by keys')
        self.assertEqual(self.paint_times(), [], 'the game drew a step into the wall')


if __name__ == '__main__':
    main()
