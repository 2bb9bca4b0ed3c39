#!/usr/bin/python3
# The browser's own keys on the programs' pages: with Ctrl, Alt or Cmd held, and F1 to F12, a key is the
# browser's (reload, zoom, find, full screen), and the program never sees it; every other key is the program's, a
# modifier pressed alone included.
from selenium.webdriver.common.keys import Keys

from coilweb import ENGINE, WebTest, main

# What the page did with each key down, in order: the program took it ('program', and the page kept it from the
# browser: 'kept'), or the page left it to the browser ('left').
TAKEN = ['program', 'kept']
LEFT = ['left']


class BrowserKeys(WebTest):
    def test_the_browsers_keys_stay_the_browsers(self):
        if ENGINE == 'webkit':
            # Measured: after the first chord WebKit's driver sends, the page still keeps each key from the browser
            # but the program is not called with it; not yet understood, so not taken as this test's answer.
            self.skipTest("what WebKit's driver sends after a chord is not understood yet")
        self.open_game()
        self.js('''window.coilKeys = [];
          const deliver = Module._CoilEvent;
          Module._CoilEvent = function (kind) {
            if (kind === 5) coilKeys.push('program');  // a key down
            return deliver.apply(this, arguments);
          };
          // After the page's own handler, on the document.
          window.addEventListener('keydown', (e) => coilKeys.push(e.defaultPrevented ? 'kept' : 'left'));''')
        for case, held, key, done in (
                ('Ctrl+F', Keys.CONTROL, 'f', TAKEN + LEFT),
                ('Alt+X', Keys.ALT, 'x', TAKEN + LEFT),
                ('Cmd+L', Keys.META, 'l', TAKEN + LEFT),
                ('Ctrl alone', Keys.CONTROL, None, TAKEN),
                ('F1', None, Keys.F1, LEFT),
                ('F12', None, Keys.F12, LEFT),
                ('Shift alone', Keys.SHIFT, None, TAKEN),
                ('a', None, 'a', TAKEN),
                ('an arrow', None, Keys.ARROW_DOWN, TAKEN)):
            with self.subTest(case):
                self.js('coilKeys.length = 0')
                if held:
                    self.browser.chord(held, key)
                else:
                    self.browser.key(key)
                self.next_frames()
                self.assertEqual(self.js('return coilKeys'), done)


if __name__ == '__main__':
    main()
