#!/usr/bin/python3
# What the browser keeps for the player: a level across a restart of the browser, and the whole game once the site
# is gone (the service worker's offline copy).
from coilweb import WebTest, game_cells, level_bytes, main, wait_until


class Storage(WebTest):
    def test_a_level_is_kept_across_a_browser_restart(self):
        self.open_game()
        self.import_level('kept.dat', level_bytes({(0, 0), (19, 19)}))
        self.browser.quit()
        # The same profile, and the same origin: the site's port stays.
        self.start_browser()
        self.open_game()
        chooser = self.open_chooser()
        self.assertEqual([name for name, _ in self.items(chooser)], self.shipped_levels() + ['kept.dat'])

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
