#!/usr/bin/python3
# How much of Asyncify's stack the programs' waits fill: the deepest waits each program has (a box from a handler a
# press or the chooser started, a save's question and refused store inside the Save As dialog, Link to a level, a
# linked level offered as the page starts) keep half of it free, and a wait that outgrows it stops the program with
# the page's plain words, not in silence. The saved frames are the module's own, the same bytes in every engine:
# measured in Chromium only. tools/measure-asyncify-stack measures the whole end-to-end set the same way.
import unittest

from selenium.webdriver.common.by import By

import coilweb
from coilweb import ENGINE, WebTest, level_bytes, main, wait_until

# Runs in every page before its own scripts, beside the harness's probe. Emscripten's runtime saves a wait's frames
# through Module._asyncify_start_unwind(data), data being [current, end] of the buffer it saves them in, and calls
# Module._asyncify_stop_unwind() once they are saved: the used part is then current less where it started. The page
# makes Module; the runtime puts those two on it. coilAsyncify keeps the deepest, the buffer's size, and a limit a
# test may set to stop a wait short of the real end, as an overflow would.
HOOK = r'''
(() => {
  const stack = { deepest: 0, size: 0, unwinds: 0, limit: 0 };
  Object.defineProperty(window, 'coilAsyncify', { value: stack });
  const heap = (module) =>
    new Int32Array(Object.values(module.asm).find((v) => v instanceof WebAssembly.Memory).buffer);
  const watch = (module) => {
    if (!module || typeof module !== 'object' || 'coilAsyncifyWatched' in module) return;
    Object.defineProperty(module, 'coilAsyncifyWatched', { value: true });
    let startUnwind, stopUnwind, data = 0, start = 0;
    Object.defineProperty(module, '_asyncify_start_unwind', { configurable: true, set: (f) => { startUnwind = f; },
      get: () => startUnwind && ((p) => {
        const h = heap(module);
        data = p;
        start = h[p >> 2];
        stack.size = h[(p >> 2) + 1] - start;
        if (stack.limit) h[(p >> 2) + 1] = start + stack.limit;
        return startUnwind(p);
      }) });
    Object.defineProperty(module, '_asyncify_stop_unwind', { configurable: true, set: (f) => { stopUnwind = f; },
      get: () => stopUnwind && (() => {
        const used = heap(module)[data >> 2] - start;
        stack.unwinds++;
        if (used > stack.deepest) {
          stack.deepest = used;
          console.log(`coil-asyncify deepest ${used} of ${stack.size}`);
        }
        return stopUnwind();
      }) });
  };
  let module;
  Object.defineProperty(window, 'Module', { configurable: true, get: () => module,
                                            set: (m) => { module = m; watch(m); } });
})();
'''
coilweb.PROBE += HOOK


class AsyncifyStack(WebTest):
    def setUp(self):
        if ENGINE != 'chromium':
            raise unittest.SkipTest("the saved frames are the module's, the same in every engine: measured in Chromium")
        super().setUp()

    def stack(self):
        return self.js('return {deepest: coilAsyncify.deepest, size: coilAsyncify.size, unwinds: coilAsyncify.unwinds}')

    def assert_half_free(self, what):
        found = self.stack()
        print(f'{what}: deepest wait {found["deepest"]} bytes of {found["size"]} ({found["unwinds"]} waits)')
        self.assertGreater(found['unwinds'], 0, 'no wait was measured')
        self.assertLessEqual(found['deepest'] * 2, found['size'])
        return found

    def ok(self, caption, text):
        box = self.wait_form(caption)
        self.assertEqual(self.text(box.find_element(By.CSS_SELECTOR, '.coil-box-text')), text)
        self.click(self.button(box, 'OK'))
        self.wait_gone(box, 'the box')

    def test_the_deepest_waits_keep_half_the_stack_free(self):
        deepest = {}
        with self.subTest('the game: a box from the chooser, then a game played'):
            self.open_game()
            self.import_level('short.dat', bytes(10))
            self.import_level('mine.dat', level_bytes({(0, 0)}))
            self.driver.refresh()
            self.wait_form('Snake')
            self.pick('short.dat')
            self.ok('Coilrun', 'Read beyond end of file.')
            self.pick('mine.dat')
            self.wait_paints(2)
            self.key('x')
            deepest['game'] = self.assert_half_free('Coilrun')
        with self.subTest('the editor: Save As over a level, the store refusing it, and Link to a level'):
            # mine.dat is in the Levels folder already: the game's part brought it.
            self.open_editor()
            self.js('IDBObjectStore.prototype.put = function (value, key) { return this.add(value, key); };')
            self.press(10, 10)
            self.save_in_editor('mine')
            self.click(self.button(self.wait_form('Confirm Save As'), 'Yes'))
            self.ok('Coilwork', 'File access denied.')
            self.driver.find_element(By.ID, 'coil-link-make').click()
            dialog = self.wait_form('Link to a level')
            self.click(self.button(dialog, 'Cancel'))
            self.wait_gone(dialog, 'the Link to a level dialog')
            deepest['editor'] = self.assert_half_free('Coilwork')
        with self.subTest('a linked level offered as the game starts'):
            self.driver.get('about:blank')
            self.driver.get(self.site.url + 'coilrun.html#level=' + 'A' * 67 + '&name=empty')
            panel = wait_until(lambda: self.js('const p = document.getElementById("coil-link");'
                                               'return p && !p.hidden ? p : null'), 'the offer of a linked level')
            add = next(b for b in panel.find_elements(By.TAG_NAME, 'button') if self.text(b).startswith('Add'))
            self.click(add)
            self.wait_form('Snake')
            self.pick('empty.dat')
            self.wait_paints(2)
            deepest['link'] = self.assert_half_free('Coilrun from a link')

    def test_a_wait_that_outgrows_the_stack_is_said_on_the_page(self):
        self.open_game()
        # A limit under what the chooser's wait saves, inside the real buffer: the runtime finds the end passed as
        # the frames are saved, as it would at the real end.
        self.js('coilAsyncify.limit = 16')
        self.label('start').click()
        text = wait_until(lambda: self.js('const e = document.getElementById("coil-ended");'
                                          'return e && !e.hidden ? e.textContent : ""'), 'the page to say it stopped')
        self.assertIn('Coilrun has stopped on an error', text)
        self.assertEqual(self.text(self.driver.find_element(By.CSS_SELECTOR, '#coil-ended button')), 'Start again')
        self.assertGreater(self.stack()['deepest'], 16)


if __name__ == '__main__':
    main()
