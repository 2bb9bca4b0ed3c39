// Firefox for the browser tests' harness (coilweb.py): puppeteer-core drives Debian's firefox-esr over WebDriver
// BiDi, taking one JSON command a line on standard input and answering each with one JSON line on standard output.
// Elements cross as numbers: the page keeps what a script returned in a list of its own.
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '..', '..', 'tools', 'web-drivers', 'package.json'));
const puppeteer = require('puppeteer-core');

let browser = null, page = null;
const console_ = [];
// The browser's own questions put since a test last asked, by type, and how a leave-page question is answered.
const questions = [];
let leaving = 'leave';

// Runs in the page: a selenium-style script body with its arguments, elements in and out as { coilElement: n }.
function run(body, args, async) {
  const refs = window.coilRefs || Object.defineProperty(window, 'coilRefs', { value: [] }).coilRefs;
  const inward = (v) => {
    if (Array.isArray(v)) return v.map(inward);
    if (v && typeof v === 'object' && 'coilElement' in v) {
      const e = refs[v.coilElement];
      if (!e || !e.isConnected) throw new Error('stale element');
      return e;
    }
    return v;
  };
  const outward = (v) => {
    if (v instanceof Element) {
      let n = refs.indexOf(v);
      if (n < 0) n = refs.push(v) - 1;
      return { coilElement: n };
    }
    if (Array.isArray(v) || v instanceof NodeList || v instanceof HTMLCollection) return Array.from(v, outward);
    if (v && typeof v === 'object' && v.constructor === Object) {
      const o = {};
      for (const k of Object.keys(v)) o[k] = outward(v[k]);
      return o;
    }
    return v === undefined ? null : v;
  };
  const f = new Function(body);
  const given = inward(args);
  if (!async) return outward(f.apply(window, given));
  return new Promise((resolve, reject) => {
    try { f.apply(window, given.concat([(v) => resolve(outward(v))])); } catch (e) { reject(e); }
  });
}

async function element(n) {
  return page.evaluateHandle((k) => window.coilRefs[k], n);
}

const commands = {
  async launch({ profile, downloads, width, height, ratio, prefs }) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        ...prefs,
      },
    });
    [page] = await browser.pages();
    if (!page) page = await browser.newPage();
    // Given at launch, the viewport is not applied over BiDi; set on the page, it is.
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    page.on('console', (m) => console_.push(`${m.type()} ${m.text()}`));
    page.on('pageerror', (e) => console_.push(`error ${e.message} ${e.stack || ''}`));
    // The browser's own questions (a page that asks before it is left): the tests go where they go, unless a test
    // has chosen to stay.
    page.on('dialog', (d) => {
      questions.push(d.type());
      (d.type() === 'beforeunload' && leaving === 'stay' ? d.dismiss() : d.accept()).catch(() => {});
    });
  },
  async viewport({ width, height, ratio }) { await page.setViewport({ width, height, deviceScaleFactor: ratio }); },
  async get({ url }) { await page.goto(url, { waitUntil: 'load' }); },
  async refresh() { await page.reload({ waitUntil: 'load' }); },
  async url() { return page.url(); },
  async script({ body, args, async }) { return page.evaluate(run, body, args, !!async); },
  async mouse({ x, y, button, action }) {
    await page.mouse.move(x, y);
    if (action !== 'up') await page.mouse.down({ button });
    if (action !== 'down') await page.mouse.up({ button });
  },
  async key({ key }) { await page.keyboard.press(key); },
  async chord({ held, key }) {
    await page.keyboard.down(held);
    if (key) await page.keyboard.press(key);
    await page.keyboard.up(held);
  },
  async type({ text }) { await page.keyboard.type(text); },
  async touch({ points }) {
    const [first, ...rest] = points;
    const touch = await page.touchscreen.touchStart(first[0], first[1]);
    for (const [x, y] of rest) await touch.move(x, y);
    await touch.end();
  },
  async upload({ element: n, files }) { await (await element(n)).uploadFile(...files); },
  async screenshot() { return page.screenshot({ encoding: 'base64', type: 'png' }); },
  async logs() { return console_.splice(0); },
  // The questions put since the last call; 'stay' or 'leave' answers the leave-page questions from now on.
  async questions({ leave }) {
    if (leave) leaving = leave;
    return questions.splice(0);
  },
  async quit() {
    if (browser) await browser.close();
    browser = null;
  },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const { cmd, ...args } = JSON.parse(line);
  let answer;
  try {
    answer = { value: (await commands[cmd](args)) ?? null };
  } catch (e) {
    answer = { error: String(e && e.message || e) };
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
  if (cmd === 'quit') break;
}
if (browser) await browser.close();
