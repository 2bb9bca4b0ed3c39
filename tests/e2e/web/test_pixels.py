#!/usr/bin/python3
# What the screen shows of the field, read from the browser's own screenshot in device pixels: the game's field held
# pixel for pixel against the desktop's drawing of the same cells, and the editor's grid against the picture the page
# put on its canvas, each scaled by the whole device pixels the page gives a pixel, at device pixel ratios 1, 1.25,
# 1.5, 2 and 3 and in windows of odd sizes, whose text above the forms leaves them at fractional CSS positions. Where
# the window is too small for a whole scale (a phone), every pixel of the field still shows in its own colour.
import math
import subprocess

import numpy

from coilweb import FIELD, FIELD_PICTURE, GRID, WebTest, editor_cells, game_cells, level_bytes, main, wait_until, where

# 2 is last, as the phones' ratio: an engine that takes a ratio only as it starts goes on to them as it is.
RATIOS = (1, 1.25, 1.5, 3, 2)
# Odd windows, in CSS pixels; the first is the one the other tests play in.
WINDOWS = ((1000, 800), (1024, 625), (1366, 701), (1111, 777))
# Phones upright, in CSS pixels, and their ratios: the game is scaled down to fit by no whole number there.
PHONES = (((360, 740), 2), ((414, 896), 2))

# The game ends on the third step, into the wall at (8, 7), and its last picture stays: a snake, its food, walls at
# the field's corners and edges, where the shadows are cut off.
WALLS = {(8, 7), (0, 0), (19, 19), (19, 0), (0, 19), (10, 3), (11, 3), (11, 4), (3, 15), (15, 19)}


def rgb(rgba, size=FIELD):
    return numpy.frombuffer(rgba, dtype=numpy.uint8).reshape(size, size, 4)[:, :, :3]


def collapsed(picture):
    """The picture with each run of equal rows, then of equal columns, taken once: what scaling by nearest pixels,
    by any factor of at least one, keeps of it."""
    rows = numpy.concatenate(([True], numpy.any(picture[1:] != picture[:-1], axis=(1, 2))))
    picture = picture[rows]
    columns = numpy.concatenate(([True], numpy.any(picture[:, 1:] != picture[:, :-1], axis=(0, 2))))
    return picture[:, columns]


class Pixels(WebTest):
    # Each engine that must be started again for another ratio starts on a profile of its own.
    BROWSER_AT_START = False

    def setUp(self):
        super().setUp()
        self.starts = 0
        self.browser = None

    def start_browser(self, window, ratio):
        self.starts += 1
        super().start_browser(window, ratio, f'profile-{self.starts}')

    def screen(self):
        """The screenshot in device pixels, the field's corner on it and the device pixels a pixel of it covers."""
        self.next_frames()
        left, top, width, dpr = self.js('''const r = document.querySelector('canvas.coil-image').getBoundingClientRect();
          return [r.left, r.top, r.width, devicePixelRatio];''')
        self.assertAlmostEqual(dpr, self.browser.ratio, 6, 'the device pixel ratio the browser was given')
        return numpy.asarray(self.browser.screenshot()), left * dpr, top * dpr, width * dpr / FIELD

    def assert_shown(self, expected, where):
        """The screen shows the expected picture, each pixel a whole square of device pixels where the page chose
        a whole scale, and every line of it kept where the window was too small for one."""
        shot, x, y, scale = self.screen()
        if abs(scale - round(scale)) > 1e-3:
            self.assert_every_line(shot, x, y, scale, expected, where)
            return
        for name, at in (('left', x), ('top', y)):
            self.assertAlmostEqual(at, round(at), 3, f'{where}: the field\'s {name} edge is off whole device pixels')
        x, y, scale = round(x), round(y), round(scale)
        shown = shot[y:y + FIELD * scale, x:x + FIELD * scale]
        scaled = numpy.repeat(numpy.repeat(expected, scale, 0), scale, 1)
        self.assertEqual(shown.shape, scaled.shape, where)
        differing = numpy.argwhere(numpy.any(shown != scaled, axis=2))
        print(f'{where}: {scale} device pixels a pixel, {len(differing)} of {FIELD * FIELD * scale * scale} differ')
        self.assertEqual(len(differing), 0, f'{where}: device pixels (y, x) that differ, first ones: '
                                            f'{differing[:8].tolist()}')

    def assert_every_line(self, shot, x, y, scale, expected, where):
        """The fit to a small screen: every row and every column of the field shows on at least one row and column
        of device pixels, in its own colours, unblended, so no line of a cell is lost and no cell is lost. A device
        pixel the field's edge covers in part, shared with its frame, may show the field's line, the frame or a blend
        of both: the field's line counts as shown if it is there, and the frame is not held against it."""
        self.assertGreaterEqual(scale, 1, f'{where}: under one device pixel a pixel')
        want = collapsed(expected)
        edges = [sorted({math.floor(a + 1e-3), math.ceil(a - 1e-3)})
                 for a in (y, y + FIELD * scale, x, x + FIELD * scale)]
        crops = [(top, bottom, left, right) for top in edges[0] for bottom in edges[1] for left in edges[2]
                 for right in edges[3]]
        shapes = []
        for top, bottom, left, right in crops:
            got = collapsed(shot[top:bottom, left:right])
            if got.shape == want.shape and numpy.array_equal(got, want):
                print(f'{where}: {scale:.3f} device pixels a pixel; every one of the {want.shape[:2]} distinct rows '
                      f'and columns shown')
                return
            shapes.append(got.shape[:2])
        self.fail(f'{where}: rows or columns of the field lost or blended: distinct ones shown {shapes}, of '
                  f'{want.shape[:2]}')

    def screens(self):
        """Each ratio in each window, then the phones: one ratio after another within a window, the windows walked
        forth and back so that the window stays as the ratio changes, as when it is dragged to another screen."""
        order = []
        for k, ratio in enumerate(RATIOS):
            order += [(window, ratio, False) for window in (WINDOWS if k % 2 == 0 else WINDOWS[::-1])]
        return order + [(window, ratio, True) for window, ratio in PHONES]

    def each_screen(self, start, expected, on_phone=lambda: None):
        """start() brings the page to the picture to check once a browser runs, expected() gives that picture and
        on_phone() acts on the page where a phone's screen shows it. The browser goes from screen to screen as it
        runs; an engine that takes a ratio only as it starts is started again for it."""
        for window, ratio, phone in self.screens():
            name = f'{"phone" if phone else "window"} {window[0]} x {window[1]} at ratio {ratio}'
            with self.subTest(window=window, ratio=ratio):
                if self.browser is None or not self.browser.show_at(window, ratio):
                    if self.browser is not None:
                        self.browser.quit()
                    self.start_browser(window, ratio)
                    start()
                self.settle()
                if phone:
                    on_phone()
                self.assert_shown(expected(), name)

    def test_the_game_shows_the_desktops_field(self):
        def play():
            self.open_game()
            self.import_level('walls.dat', level_bytes(WALLS))
            self.driver.refresh()
            self.wait_form('Snake')
            self.pick('walls.dat')
            wait_until(lambda: self.shown('gameover'), 'Game Over')
            # Game Over and Start lie over the field.
            # A rule of the page's own sheet: its policy refuses a style element added to it.
            self.js('document.styleSheets[0].insertRule(".coil-label { visibility: hidden !important; }");')

        def desktop():
            cells = game_cells(self.canvas_pixels())
            self.assertEqual({xy for xy, kind in cells.items() if kind == 'wall'}, WALLS)
            codes = {'empty': 0, 'wall': 1, 'snake': 2, 'food': 3}
            text = ' '.join(str(codes[cells[k // GRID, k % GRID]]) for k in range(GRID * GRID))
            drawn = subprocess.run([FIELD_PICTURE], input=text.encode(), capture_output=True, check=True).stdout
            return numpy.frombuffer(drawn[-FIELD * FIELD * 3:], dtype=numpy.uint8).reshape(FIELD, FIELD, 3)

        self.each_screen(play, desktop)

    def press_middle(self, x, y):
        """A press at the middle of the cell (x, y), once its picture is put: on a small screen no whole CSS pixel
        may fall on a given pixel of the field."""
        left, top, size = self.js('''const r = document.querySelector('canvas.coil-image').getBoundingClientRect();
          return [r.left, r.top, r.width / 20];''')
        t = self.now()
        self.click_at(left + (x + 0.5) * size, top + (y + 0.5) * size)
        self.first_paint_after(t)

    def test_the_editor_shows_its_grid(self):
        walls = set(WALLS)

        def draw():
            self.open_editor()
            walls.intersection_update(WALLS)
            for x, y in sorted(WALLS):
                self.press_middle(x, y)

        def on_phone():
            # Presses land on their cells at a phone's scale too.
            cell = (5 + len(walls - WALLS), 12)
            self.press_middle(*cell)
            walls.add(cell)

        def drawn():
            picture = self.canvas_pixels()
            self.assertEqual(where(editor_cells(picture), 'wall'), walls)
            return rgb(picture)

        self.each_screen(draw, drawn, on_phone)


if __name__ == '__main__':
    main()
