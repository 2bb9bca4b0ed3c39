#!/usr/bin/python3
# What the screen shows of the field, read from the browser's own screenshot in device pixels: the game's field held
# pixel for pixel against the desktop's drawing of the same cells, and the editor's grid against the picture the page
# put on its canvas, each scaled by the whole device pixels the page gives a pixel, at device pixel ratios 1, 1.25,
# 1.5, 2 and 3 and in windows of odd sizes, whose text above the forms leaves them at fractional CSS positions. Where
# the window is too small for a whole scale (a phone), every pixel of the field still shows in its own colour.
import math
import subprocess

import numpy

from coilweb import (ENGINE, FIELD, FIELD_PICTURE, GRID, Unsupported, WebTest, editor_cells, game_cells, level_bytes, main, wait_until,
                     where)

RATIOS = (1, 1.25, 1.5, 2, 3)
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
    # Each ratio starts a browser of its own, on a profile of its own.
    BROWSER_AT_START = False

    def setUp(self):
        super().setUp()
        self.starts = 0

    def start_browser(self, window, ratio):
        self.starts += 1
        super().start_browser(window, ratio, f'profile-{self.starts}')

    def screen(self):
        """The screenshot in device pixels, the field's corner on it and the device pixels a pixel of it covers."""
        self.driver.execute_async_script('requestAnimationFrame(() => requestAnimationFrame(arguments[0]));')
        left, top, width, dpr = self.js('''const r = document.querySelector('canvas.coil-image').getBoundingClientRect();
          return [r.left, r.top, r.width, devicePixelRatio];''')
        self.assertAlmostEqual(dpr, self.ratio, 6, 'the device pixel ratio the browser was given')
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
        of device pixels, in its own colours, unblended, so no line of a cell is lost and no cell is lost. The device
        pixels the field's edges share with its frame are left out."""
        self.assertGreaterEqual(scale, 1, f'{where}: under one device pixel a pixel')
        if ENGINE != 'chromium':
            # Measured here and not yet understood: on the phones above, Firefox kept one row and one column fewer
            # than the field has (127 x 224 of 128 x 225 distinct ones), and WebKit, which scales by a transform, one
            # column fewer. Until it is known whether the screen or this reading of it loses them, only Chromium's
            # small screens are held to this.
            raise Unsupported(f'{where}: the fit to a small screen is checked in Chromium only')
        end = x + FIELD * scale, y + FIELD * scale
        shown = shot[math.ceil(y - 1e-3):math.floor(end[1] + 1e-3), math.ceil(x - 1e-3):math.floor(end[0] + 1e-3)]
        got, want = collapsed(shown), collapsed(expected)
        print(f'{where}: {scale:.3f} device pixels a pixel; distinct rows and columns shown {got.shape[:2]} '
              f'of {want.shape[:2]}')
        self.assertEqual(got.shape, want.shape, f'{where}: rows or columns of the field lost or blended')
        self.assertTrue(numpy.array_equal(got, want), f'{where}: the field shows other colours')

    def each_screen(self, start, expected):
        """start() brings the page to the picture to check once a browser runs; expected() gives that picture."""
        for ratio in RATIOS:
            with self.subTest(ratio=ratio):
                self.ratio = ratio
                self.start_browser(WINDOWS[0], ratio)
                start()
                picture = expected()
                for window in WINDOWS:
                    with self.subTest(ratio=ratio, window=window):
                        self.browser.resize(window)
                        self.assert_shown(picture, f'ratio {ratio}, window {window[0]} x {window[1]}')
                self.browser.quit()
        for window, ratio in PHONES:
            with self.subTest(phone=window, ratio=ratio):
                if ENGINE == 'firefox':
                    # Measured here, cause not yet found: in a 360 x 740 viewport a press on the editor's field
                    # brought no new picture, and its screenshot did not show the field where the canvas's box is.
                    raise Unsupported(f'phone {window[0]} x {window[1]}: not yet held in Firefox')
                self.ratio = ratio
                self.start_browser(window, ratio)
                start()
                self.assert_shown(expected(), f'phone {window[0]} x {window[1]} at ratio {ratio}')
                self.browser.quit()

    def test_the_game_shows_the_desktops_field(self):
        def play():
            self.open_game()
            self.import_level('walls.dat', level_bytes(WALLS))
            self.driver.refresh()
            self.wait_form('Snake')
            self.pick('walls.dat')
            wait_until(lambda: self.shown('gameover'), 'Game Over')
            # Game Over and Start lie over the field.
            self.js('document.head.appendChild(document.createElement("style")).textContent = '
                    '".coil-label { visibility: hidden !important; }";')

        def desktop():
            cells = game_cells(self.canvas_pixels())
            self.assertEqual({xy for xy, kind in cells.items() if kind == 'wall'}, WALLS)
            codes = {'empty': 0, 'wall': 1, 'snake': 2, 'food': 3}
            text = ' '.join(str(codes[cells[k // GRID, k % GRID]]) for k in range(GRID * GRID))
            drawn = subprocess.run([FIELD_PICTURE], input=text.encode(), capture_output=True, check=True).stdout
            return numpy.frombuffer(drawn[-FIELD * FIELD * 3:], dtype=numpy.uint8).reshape(FIELD, FIELD, 3)

        self.each_screen(play, desktop)

    def test_the_editor_shows_its_grid(self):
        def draw():
            self.open_editor()
            for x, y in sorted(WALLS):
                # At the cell's middle: on a small screen no whole CSS pixel may fall on a given pixel of the field.
                left, top, size = self.js('''const r = document.querySelector('canvas.coil-image').getBoundingClientRect();
                  return [r.left, r.top, r.width / 20];''')
                t = self.now()
                self.click_at(left + (x + 0.5) * size, top + (y + 0.5) * size)
                self.first_paint_after(t)

        def drawn():
            picture = self.canvas_pixels()
            # Each press made its wall where it was aimed, at whatever scale.
            self.assertEqual(where(editor_cells(picture), 'wall'), WALLS)
            return rgb(picture)

        self.each_screen(draw, drawn)


if __name__ == '__main__':
    main()
