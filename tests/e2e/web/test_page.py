#!/usr/bin/python3
# The pages around the programs in each browser engine: their Content-Security-Policy in force, refusing nothing the
# site itself does, and the forms' room reserved before the program draws, so that nothing below them moves.
from coilweb import WebTest, main, wait_until

# Each page, and the caption of the form it shows once its program runs (none: the index runs no program).
PAGES = (('index.html', None), ('coilrun.html', 'Snake'), ('coilwork.html', 'EditorForm'))
# A desktop's window, phones upright and on their side (CSS pixels), each at its device pixel ratio.
SCREENS = (((1000, 800), 1), ((360, 740), 2), ((740, 360), 2), ((412, 823), 1.75))


class Page(WebTest):
    BROWSER_AT_START = False

    def setUp(self):
        super().setUp()
        self.browser = None

    def load(self, page, caption):
        self.driver.get(self.site.url + page)
        if caption:
            self.wait_form(caption)
            self.next_frames()
        else:
            wait_until(lambda: self.js('return document.readyState === "complete";'), f'{page} loaded')

    def test_the_policy_refuses_only_what_the_site_does_not_do(self):
        self.start_browser()
        for page, caption in PAGES:
            with self.subTest(page=page):
                self.load(page, caption)
                if caption == 'Snake':
                    # The chooser and the levels' list run under it too.
                    self.open_chooser()
                self.assertEqual(self.js('return coilProbe.violations;'), [], f'{page} refused its own')
                # A script the page was not built with does not run.
                ran = self.js('''const s = document.createElement('script');
                  s.textContent = 'window.coilInjected = true;';
                  document.body.appendChild(s);
                  return window.coilInjected === true;''')
                self.assertFalse(ran, f'{page}: a script added to it ran')
                wait_until(lambda: self.js('return coilProbe.violations.length;'), f'{page}: the refusal reported')

    def test_each_file_a_program_starts_with_comes_once(self):
        # The module is asked for by the page's inline script and the script by its tag, each once: WebKit fetches a
        # module preloaded in the head a second time for the script's fetch, and the module's second way in
        # (compiled from its bytes when the host sends it as another type) fetches it again.
        self.start_browser()
        for page, caption in PAGES[1:]:
            with self.subTest(page=page):
                self.load(page, caption)
                fetched = self.js('''const n = {};
                  for (const e of performance.getEntriesByType('resource')) n[e.name] = (n[e.name] || 0) + 1;
                  return n;''')
                program = page[0].upper() + page[1:-len('.html')] + '.'
                self.assertEqual(sorted(name.rsplit('.', 1)[1] for name in fetched
                                        if name.rsplit('/', 1)[1].startswith(program)), ['js', 'wasm'])
                self.assertEqual({name: n for name, n in fetched.items()
                                  if n > 1 and name.endswith(('.js', '.wasm', '.woff2'))}, {})

    def test_forms_and_menus_named_as_a_screen_reader_needs(self):
        self.start_browser()
        # Each shown form's name, from what names it for a screen reader, and the caption it shows.
        names = '''return Array.from(document.querySelectorAll('[role=dialog], [role=alertdialog]'))
          .filter((f) => f.getClientRects().length > 0)
          .map((f) => [(document.getElementById(f.getAttribute('aria-labelledby')) || {}).textContent,
                       f.querySelector('.coil-title').textContent]);'''
        for page, caption, opens in (('coilrun.html', 'Snake', lambda: self.open_chooser()),
                                     ('coilwork.html', 'EditorForm', lambda: self.menu_item(self.form(caption),
                                                                                             'Save').click())):
            with self.subTest(page=page):
                self.load(page, caption)
                opens()
                shown = wait_until(lambda: len(self.js(names)) > 1 and self.js(names), f'{page}: a second form')
                for name, title in shown:
                    self.assertEqual(name, title, f'{page}: a form named otherwise than its caption')
        # The editor's menu bar holds its menus' titles as its own items, each opening a menu of items.
        self.load('coilwork.html', 'EditorForm')
        roles = self.js('''const bar = document.querySelector('[role=menubar]');
          return Array.from(bar.querySelectorAll('[role]'), (e) => [e.getAttribute('role'),
            e.parentElement.closest('[role]:not([role=none])').getAttribute('role')]);''')
        roles = [tuple(r) for r in roles]
        self.assertTrue(roles, 'no menu bar')
        for role, within in roles:
            self.assertIn((role, within), {('none', 'menubar'), ('menuitem', 'menubar'), ('menu', 'menubar'),
                                           ('menuitem', 'menu')}, roles)
        self.assertIn(('menuitem', 'menubar'), roles)

    def test_nothing_below_the_forms_moves_as_they_show(self):
        for window, ratio in SCREENS:
            for page, caption in PAGES[1:]:
                with self.subTest(window=window, ratio=ratio, page=page):
                    if self.browser is None or not self.browser.show_at(window, ratio):
                        if self.browser is not None:
                            self.browser.quit()
                        self.start_browser(window, ratio, f'profile-{window[0]}-{ratio}')
                        # A browser may start in a window of another size than asked (headless Chromium's are at
                        # least 500 wide) and take the size it was given only later: it is given it once more.
                        self.browser.show_at(window, ratio)
                    self.load(page, caption)
                    parsed = self.js('return coilProbe.parsed;')
                    self.assertEqual(parsed['forms'], 0, 'the program showed its forms before the page was parsed')
                    self.assertEqual(parsed['window'], self.js('return [innerWidth, innerHeight];'),
                                     'the window changed its size while the page loaded')
                    now = self.js('''return Array.from(document.querySelectorAll('.levels, .hint'),
                                                       (e) => e.getBoundingClientRect().top + scrollY);''')
                    for before, after in zip(parsed['below'], now):
                        self.assertAlmostEqual(before, after, 2, f'{page} in {window} at {ratio}: the text below '
                                                                 f'the forms moved: {parsed["below"]} -> {now}')


if __name__ == '__main__':
    main()
