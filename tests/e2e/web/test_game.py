#!/usr/bin/python3
# The game's page in each browser engine: Start and its chooser, the first step's second, keys and touches that
# step at once and turn, the end of a game and the next one, Cancel, the error box, and the picture put again when the
# page shows again. How the field looks on the screen is test_pixels.py's.
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from coilweb import ENGINE, Unsupported, WebTest, game_cells, level_bytes, main, wait_until, where

# A key's step comes at its 10 ms timer, and its picture goes onto the canvas as the step returns.
AT_ONCE_MS = 60


def first_score(cells):
    """The score after a game's first step: the food may have lain on (6, 7), the first cell the snake enters."""
    return 'Score: 150' if len(where(cells, 'snake')) == 4 else 'Score: 0'


class Game(WebTest):
    def test_start_shows_the_levels_sorted_in_a_modal_chooser(self):
        main_form = self.open_game()
        labels = self.labels()
        self.assertEqual(labels['start'], ('Start', True))
        self.assertFalse(labels['gameover'][1], 'Game Over shows before any game')
        chooser = self.open_chooser()
        shipped = self.shipped_levels()
        self.assertEqual([name for name, _ in self.items(chooser)], shipped)
        self.assertEqual(shipped[0], '01-open.dat')
        self.assertEqual([selected for _, selected in self.items(chooser)], [True] + [False] * (len(shipped) - 1))

        # A real click on a part of the Start label the chooser leaves uncovered.
        start = self.rect(self.label('start'))
        over = self.rect(chooser)
        x = next(x for x in range(int(start['x']) + 1, int(start['x'] + start['width']))
                 if not over['x'] <= x < over['x'] + over['width'])
        y = int(start['y'] + start['height'] / 2)
        t = self.now()
        self.click_at(x, y)
        self.input_after('click', t)
        # Two frames later the program would have shown what such a click brings (a box saying the chooser is
        # showing already, or a second chooser).
        self.next_frames()
        self.assertEqual(self.boxes(), 0, 'the click behind the chooser reached the program')
        self.assertEqual(self.js('return Array.from(document.querySelectorAll(".coil-form")).filter((f) => '
                                 'f.style.display !== "none").length'), 2)
        self.assertTrue(self.form('Choose Level!!!'))
        self.assertTrue(main_form.is_displayed())

    def test_first_step_comes_a_second_after_ok(self):
        self.open_game()
        picked = self.pick('01-open.dat')
        k, painted = self.first_paint_after(picked)
        delay = painted - picked
        print(f'first picture {delay:.0f} ms after Ok')
        self.assertGreaterEqual(delay, 950)
        self.assertLessEqual(delay, 1300)
        cells = game_cells(self.picture(k))
        self.assert_first_picture(cells)
        self.assertEqual(self.picture_labels(k)['score'], first_score(cells))
        self.assertFalse(self.shown('start'))

    def entered(self, k):
        """The cell the snake's step into the k-th picture entered: the one body cell the picture before lacked."""
        added = where(game_cells(self.picture(k)), 'snake') - where(game_cells(self.picture(k - 1)), 'snake')
        self.assertEqual(len(added), 1, f'picture {k} is not one step on from the one before')
        return added.pop()

    def assert_each_steps_at_once(self, inputs):
        """A game on the open field, then each input (name, act, heading after it; act() gives the page's time of
        the event that counts): the first picture after it comes at once, its head one cell on from the head before
        it in that heading. The input restarts the game's timer, so that picture is its step; and each picture goes
        onto the canvas as soon as the step that drew it returns, so the one before is what the input found."""
        picked = self.pick('01-open.dat')
        first, _ = self.first_paint_after(picked)
        self.assert_first_picture(game_cells(self.picture(first)))
        for name, act, (dx, dy) in inputs:
            with self.subTest(name):
                t = act()
                k, painted = self.first_paint_after(t)
                print(f'{name}: the next picture {painted - t:.1f} ms after it')
                self.assertLess(painted - t, AT_ONCE_MS, 'the input did not bring the next step at once')
                before = self.last_paint_before(t)
                self.assertEqual(k, before + 1)
                hx, hy = (6, 7) if before == first else self.entered(before)
                self.assertEqual(self.entered(k), ((hx + dx) % 20, (hy + dy) % 20), 'where the head went')

    def test_a_key_steps_at_once_and_the_arrows_turn(self):
        self.open_game()
        self.assert_each_steps_at_once([('space', lambda: self.key(Keys.SPACE), (1, 0)),
                                        ('Up', lambda: self.key(Keys.ARROW_UP), (0, -1)),
                                        ('Left', lambda: self.key(Keys.ARROW_LEFT), (-1, 0))])

    def test_game_over_then_a_new_game_at_level_1(self):
        self.open_game()
        self.import_level('wall67.dat', level_bytes({(6, 7)}))
        self.driver.refresh()
        self.wait_form('Snake')
        self.watch_shown('gameover')
        picked = self.pick('wall67.dat')
        wait_until(lambda: self.shown('gameover') and self.shown('start'), 'Game Over and Start')
        self.assertEqual(self.paint_times(), [], 'the game drew a step into the wall')
        ended = self.shown_at('gameover') - picked
        print(f'Game Over {ended:.0f} ms after Ok')
        self.assertGreaterEqual(ended, 950, 'the game ended before its first step was due')
        self.assertLessEqual(ended, 1300)

        picked = self.pick('01-open.dat')
        k, _ = self.first_paint_after(picked)
        cells = game_cells(self.picture(k))
        self.assert_first_picture(cells)
        texts = self.picture_labels(k)
        self.assertEqual(texts['score'], first_score(cells))
        self.assertEqual(texts['level'], 'Level: 1')
        labels = self.labels()
        self.assertFalse(labels['gameover'][1])
        self.assertFalse(labels['start'][1])

    def test_cancel_starts_nothing(self):
        self.open_game()
        before = self.labels()
        chooser = self.open_chooser()
        cancelled = self.click(self.button(chooser, 'Cancel'))
        self.wait_gone(chooser, 'the chooser')
        # A game would have drawn its first step a second after the click.
        self.wait_page_time(cancelled + 1500, 'one and a half seconds of the page')
        self.assertEqual(self.paint_times(), [], 'a game started')
        self.assertEqual(self.labels(), before)

    def test_a_short_level_file_shows_the_error_box_and_starts_nothing(self):
        self.open_game()
        self.import_level('short.dat', bytes(10))
        self.driver.refresh()
        self.wait_form('Snake')
        before = self.labels()
        self.pick('short.dat')
        box = self.wait_form('Coilrun')
        self.assertIn('coil-error', box.get_attribute('class').split())
        self.assertEqual(self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text')), 'Read beyond end of file.')
        buttons = box.find_elements(By.CSS_SELECTOR, 'button.coil-button')
        self.assertEqual([self.text(b) for b in buttons], ['OK'])
        answered = self.click(buttons[0])
        self.wait_gone(box, 'the error box')
        self.wait_page_time(answered + 1500, 'one and a half seconds of the page')
        self.assertEqual(self.paint_times(), [], 'a game started')
        self.assertEqual(self.labels(), before)
        self.assertTrue(self.shown('start'))

    def test_a_page_shown_again_puts_its_picture_again(self):
        # Safari may hand a canvas back blank when its tab shows again; the page puts the picture it has again.
        self.open_game()
        self.first_paint_after(self.pick('01-open.dat'))
        self.js("const c = document.querySelector('canvas.coil-image'); "
                "c.getContext('2d').clearRect(0, 0, c.width, c.height);")
        t = self.now()
        self.js("document.dispatchEvent(new Event('visibilitychange'))")
        _, painted = self.first_paint_after(t)
        self.assertLess(painted - t, AT_ONCE_MS, 'no picture when the page showed, only with the next step')
        self.assertTrue(where(game_cells(self.canvas_pixels()), 'snake'), 'the canvas stayed blank')

    def test_touch_swipes_turn_and_taps_step_at_once(self):
        if ENGINE == 'webkit':
            # WebKitGTK's driver delivers its touch actions as mouse events, and the page cannot make a Touch
            # ("Illegal constructor"): no real touch reaches the page here. The page's touch code is the same in
            # every engine, and Chromium and Firefox run this.
            raise Unsupported('WebKitGTK cannot make touch input here')
        self.open_game()
        x, y = self.field_centre()
        self.assert_each_steps_at_once([('swipe up', lambda: self.touch((x, y), (x, y - 60)), (0, -1)),
                                        ('tap', lambda: self.touch((x, y)), (0, -1)),
                                        ('swipe left', lambda: self.touch((x, y), (x - 60, y)), (-1, 0))])


if __name__ == '__main__':
    main()
