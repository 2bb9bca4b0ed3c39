// Levels that travel as links, on the page: the offer of a link's level, made before the program reads its Levels
// folder, and on the editor's page the link to one of the player's levels. The program reads and makes the links
// (LevelLinkPage.cpp); this side shows them. Runs before the program, after coil.js and levels.js.
/* global Module, Coil, CoilLevels, UTF8ToString, allocateUTF8 */

var CoilLink = (function () {
  'use strict';

  // The player's answers to an offer, as LevelLinkPage.cpp knows them.
  const NotNow = 0, Add = 1, Replace = 2, AddAsFree = 3;

  function make(tag, cls, parent, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text) e.textContent = text;
    parent.appendChild(e);
    return e;
  }

  // What the page was last asked, for the program that polls for it (it is in its start-up, where it sleeps): -1
  // until answered. Meanwhile the page's own boxes and buttons wait, as for any wait of the program.
  let Result = -1;
  function track(promise) {
    Result = -1;
    Coil.wait(promise).then((r) => { Result = r; });
  }

  // The address's fragment as the address holds it, percent-encoded, or null when there is none.
  function fragment() {
    const href = location.href, at = href.indexOf('#');
    return at < 0 || at === href.length - 1 ? null : href.slice(at + 1);
  }

  // Above the program's windows, which are not made yet: the level, and what the player may do with it.
  function offer(name, free) {
    return new Promise((resolve) => {
      const panel = document.getElementById('coil-link');
      if (!panel) { resolve(NotNow); return; }
      panel.textContent = '';
      let answers;
      if (!free) {
        make('p', '', panel, 'This link brings a level: ' + name + '.');
        answers = [['Add ' + name + ' to your levels', Add], ['Not now', NotNow]];
      } else {
        make('p', '', panel, 'This link brings a level called ' + name + ', and one of your levels has that name ' +
          'but other walls.');
        answers = [['Add it as ' + free, AddAsFree], ['Replace your ' + name, Replace], ['Not now', NotNow]];
      }
      const row = make('p', 'coil-link-answers', panel);
      const buttons = answers.map(([label, answer]) => {
        const b = make('button', '', row, label);
        b.type = 'button';
        b.addEventListener('click', () => {
          panel.hidden = true;
          resolve(answer);
        });
        return b;
      });
      panel.hidden = false;
      buttons[0].focus();
    });
  }

  // Once answered, the address no longer holds the link, so that a reload does not offer it again.
  function answered(text, refused) {
    const panel = document.getElementById('coil-link');
    if (panel) { panel.hidden = true; panel.textContent = ''; }
    const notice = document.getElementById('coil-notice');
    if (notice) notice.classList.toggle('coil-link-refused', !!refused);
    if (text) Coil.notice(text);
    history.replaceState(history.state, '', location.pathname + location.search);
  }

  // ---- the editor's page: a link to a level ----

  function showLink(out, level, url) {
    make('span', '', out, 'The link to ' + level + ': ');
    const text = make('code', 'coil-link-text', out, url);
    text.tabIndex = 0;
    if (navigator.clipboard && navigator.clipboard.writeText && window.isSecureContext) {
      const copy = make('button', '', out, 'Copy');
      copy.type = 'button';
      const said = make('span', 'coil-link-copied', out);
      said.setAttribute('role', 'status');
      copy.addEventListener('click', () => {
        navigator.clipboard.writeText(url).then(() => { said.textContent = 'Copied.'; },
          () => { said.textContent = 'The browser would not copy it: select the link and copy it yourself.'; });
      });
    }
  }

  async function makeLink() {
    await Coil.wait(CoilLevels.refresh());
    const names = CoilLevels.names();
    const picked = await Coil.wait(Coil.fileDialog(false, 'Link to a level', 'Dat File (*.dat)', names, ''));
    if (!picked) return;
    if (names.indexOf(picked) < 0) {
      await Coil.wait(Coil.errorBox(Coil.title, 'File not found.'));
      return;
    }
    const p = allocateUTF8(picked);
    let outcome, text;
    try {
      outcome = Module._CoilLevelLink(p);
      text = UTF8ToString(Module._CoilLevelLinkText());
    } finally {
      Module._free(p);
    }
    if (outcome === 2) {
      await Coil.wait(Coil.errorBox(Coil.title, text));
      return;
    }
    const out = document.getElementById('coil-link-made');
    out.textContent = '';
    if (outcome === 0) {
      showLink(out, picked, new URL('coilrun.html#' + text, location.href).href);
    } else {
      make('span', 'coil-link-refused', out, picked + ' cannot go in a link: ' + text + ', and a link holds walls ' +
        'and empty cells only. Download a level… saves it as a file to send instead.');
    }
    out.hidden = false;
  }

  // A link opened on this very page changes only its fragment: the page starts again to offer the level first,
  // once the player lets go of changes the editor has not saved.
  window.addEventListener('hashchange', async () => {
    const f = fragment();
    if (f === null || !/(^|&)level=/.test(f)) return;
    if (CoilLevels.unsaved()) {
      if (Coil.busy()) {
        Coil.notice('This link brings a level: save your level, then reload the page to see it.');
        return;
      }
      const answer = await Coil.wait(Coil.question(Coil.title, 'This link brings a level, and your changes here are ' +
        'not saved.\nOpen the link and lose them?', ['Yes', 'No'], 1));
      if (answer !== 0) {
        Coil.notice('This link brings a level: save your level, then reload the page to see it.');
        return;
      }
      CoilLevels.discard();  // asked once: the page's leave question would ask again
    }
    location.reload();
  });

  const button = document.getElementById('coil-link-make');
  if (button) button.addEventListener('click', () => Coil.whenFree(makeLink));

  return { fragment, offer, answered, track, result: () => Result };
})();
