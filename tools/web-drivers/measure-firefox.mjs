// measure-web's figures in Firefox (Debian's firefox-esr over WebDriver BiDi), for what that driver can do: the
// field's first frame on a first and a later visit, and the CPU while stepping at level 9. It has no CPU or network
// throttling, so every figure here is unthrottled. Run by tools/measure-web with a job file: the pages, the page
// scripts (the same probe and player as in Chromium) and the number of runs; prints the figures.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function spread(values, unit = '', digits = 1) {
  const v = [...values].sort((a, b) => a - b);
  if (!v.length) return 'no figure';
  const m = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  return `${m.toFixed(digits)}${unit} (${v[0].toFixed(digits)}-${v[v.length - 1].toFixed(digits)}, n=${v.length})`;
}

// CPU ticks of a process and each of its descendants, from /proc.
function cpuTicks(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let fields;
    try {
      fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(')').pop().trim().split(/\s+/);
    } catch {
      continue;  // ended meanwhile
    }
    const parent = +fields[1];
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push([+pid, +fields[11] + +fields[12]]);
  }
  const ticks = new Map();
  const todo = [root];
  while (todo.length) for (const [pid, t] of children.get(todo.pop()) || []) { ticks.set(pid, t); todo.push(pid); }
  return ticks;
}

// % of one core the browser took over the next few seconds; a process that ends meanwhile counts until its last look.
async function cpuPercent(root, seconds) {
  const before = cpuTicks(root), t0 = Date.now();
  await sleep(seconds * 1000);
  const after = cpuTicks(root), t1 = Date.now();
  let ticks = 0;
  for (const [pid, t] of after) ticks += t - (before.get(pid) || 0);
  return 100 * ticks / 100 / ((t1 - t0) / 1000);  // USER_HZ ticks a second
}

async function until(page, expression, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await page.evaluate(expression);
    if (v) return v;
    if (Date.now() > end) throw new Error('waited in vain for ' + expression);
    await sleep(10);
  }
}

async function startGame(page) {
  await until(page, "!!document.querySelector('.coil-form') && typeof Module !== 'undefined' && " +
    'Module.calledRun === true');
  await page.evaluate(job.player);
  await page.evaluate("[...document.querySelectorAll('.coil-label')].find(l => l.textContent === 'Start').click()");
  await until(page, "[...document.querySelectorAll('.coil-item')].some(i => i.textContent === '01-open.dat')");
  await page.evaluate("const items = [...document.querySelectorAll('.coil-item')];" +
    "items.find(i => i.textContent === '01-open.dat').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));" +
    "[...document.querySelectorAll('.coil-button')].find(b => b.textContent === 'Ok').click()");
  await until(page, "[...document.querySelectorAll('.coil-label')].some(l => l.textContent === 'Score: 0')");
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'coil-firefox-'));
const browser = await puppeteer.launch({
  browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir: profile,
  args: ['--width=1000', '--height=800'],
});
const pid = browser.process().pid;
try {
  // Start: each run in a browser context of its own, so that the first visit finds no cache and no worker; the
  // second load in it is the later visit.
  const first = {}, later = {};
  for (const [name] of job.pages) { first[name] = []; later[name] = []; }
  for (let run = 0; run <= job.runs; run++) {
    for (const [name, url] of job.pages) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument(job.probe);
      await page.goto(url);
      const a = await until(page, 'window.__fieldShown || null');
      await page.evaluate("'serviceWorker' in navigator && document.querySelector('.coil-form') ? " +
        'navigator.serviceWorker.ready.then(() => 1) : 1');
      await page.goto('about:blank');
      await page.goto(url);
      const b = await until(page, 'window.__fieldShown || null');
      if (run > 0) { first[name].push(a); later[name].push(b); }  // the first round warms the browser itself
      await context.close();
    }
  }
  for (const [title, times] of [['first visit (a new browser context)', first],
    ['later visit (service worker, cache)', later]]) {
    console.log(`Firefox: navigation -> first frame with the field, ${title}, unthrottled, ms:`);
    for (const [name] of job.pages) {
      let line = `  ${name.padEnd(6)} ${spread(times[name])}`;
      if (name !== 'bare') line += `   ratio to bare ${spread(times[name].map((t, i) => t / times.bare[i]), 'x', 2)}`;
      console.log(line);
    }
  }

  // CPU at level 9, each site between two turns of the reference pages.
  console.log("Firefox: CPU while stepping at level 9 (all of this Firefox's processes, 10 s each, % of one core):");
  const page = await browser.newPage();
  const measure = () => cpuPercent(pid, 10);
  const refs = {};
  for (const [r] of job.references) refs[r] = [];
  const references = async () => {
    for (const [r, url] of job.references) {
      await page.goto(url);
      await sleep(1000);
      refs[r].push(await measure());
    }
  };
  await references();
  for (const [name, url] of job.pages.slice(1)) {
    await page.goto(url);
    await startGame(page);
    const end = Date.now() + 180000;
    let level = '';
    while (Date.now() < end && level !== 'Level: 9') {
      level = await page.evaluate("[...document.querySelectorAll('.coil-label')].map(l => l.textContent)" +
        ".find(t => t.startsWith('Level:')) || ''");
      await sleep(200);
    }
    if (level !== 'Level: 9') {
      console.log(`  ${name.padEnd(6)} level 9 not reached (${level})`);
    } else {
      await page.evaluate('window.__hurry = false');
      await sleep(1000);
      const p0 = await page.evaluate('window.__playerMs'), t0 = Date.now();
      const whole = await measure();
      const player = (await page.evaluate('window.__playerMs') - p0) / 10 / ((Date.now() - t0) / 1000);
      const over = await page.evaluate("[...document.querySelectorAll('.coil-label')]" +
        ".some(l => l.textContent === 'Game Over' && l.style.visibility !== 'hidden')");
      console.log(`  ${name.padEnd(6)} ${(whole - player).toFixed(2)} % less the player's own reading of the canvas` +
        ` (${player.toFixed(2)} %)` +
        (over ? '  (the snake died during the 10 s: measure again)' : ''));
    }
    await references();
  }
  for (const [r, , title] of job.references) console.log(`  ${title} ${spread(refs[r], ' %', 2)}`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
