#!/usr/bin/python3
# The browser's own keys on the programs' pages: with Ctrl, Alt or Cmd held, and F1 to F12, a key is the
# browser's (reload, zoom, find, full screen), and the program never sees it; every other key is the program's, a
# modifier pressed alone included.
from selenium.webdriver.common.keys import Keys

from coilweb import WebTest, main

# What the page did with each key down, in order: the program took it ('program', and the page kept it from the
# browser: 'kept'), or the page left it to the browser ('left').
TAKEN = ['program', 'kept']
LEFT = ['left']


class BrowserKeys(WebTest):
    def test_the_browsers_keys_stay_the_browsers(self):
        self.open_game()
        # Emscripten's stub for an export puts the export itself in its place on its first call: a wrapper put over
        # a stub the page had not called yet would be gone after the first key, and the keys after it would reach
        # the program unseen (whether the page has painted before this runs is a race, lost most often in WebKit).
        # What is put in the wrapper's place becomes what it calls.
        self.js('''window.coilKeys = [];
          let deliver = Module._CoilEvent;
          const counted = function (kind) {
            if (kind === 5) coilKeys.push('program');  // a key down
            return deliver.apply(this, arguments);
          };
          Object.defineProperty(Module, '_CoilEvent', { configurable: true, enumerable: true, get: () => counted,
                                                       set: (f) => { deliver = f; } });
          // After the page's own handler, on the document.
          window.addEventListener('keydown', (e) => coilKeys.push(e.defaultPrevented ? 'kept' : 'left'));''')
        for case, held, key, done in (
                ('Ctrl+F', Keys.CONTROL, 'f', TAKEN + LEFT),
                ('Alt+X', Keys.ALT, 'x', TAKEN + LEFT),
                # WebKit's driver under X presses Cmd as the Alt key with metaKey set: the L after it has Cmd alone.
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
