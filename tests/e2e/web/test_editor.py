#!/usr/bin/python3
# The editor's page in each browser engine: presses on the field at the pixels where cells meet, and a level
# saved through Editor -> Save that the game's page then lists and hands back byte for byte.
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


if __name__ == '__main__':
    main()
