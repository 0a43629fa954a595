// The browser build in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, the page served on 127.0.0.1 by python3's http.server.
// Compared throughout with quorl-headless: the same clock and keys must give
// the same screens and the same files.
//
//   node browser.test.js --site DIR --headless QUORL-HEADLESS [--shot FILE.png]
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { quorlScreenText } = require('./screentext.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = path.resolve(args.site || '.');
const headlessbin = args.headless;
const puppeteer = require(path.join(site, 'node', 'node_modules', 'puppeteer-core'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quorl-web-'));

const PAUSETITLE = 'QUORL - paused: ENTER or both mouse buttons to go on';
const colonycolor = [14, 12, 10, 9, 13, 11];
const failures = [];
const consoleproblems = [];
let server = null, browser = null;

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

async function until(what, probe, ms = 15000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe();
    if (last) return last;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

// One run of quorl-headless in its own folder; its screens and files.
function headless(name, keys, extra = []) {
  const dir = path.join(scratch, 'headless-' + name);
  fs.mkdirSync(dir, { recursive: true });
  const r = spawnSync(headlessbin, ['--clock', '1234', ...(keys ? ['--keys', keys] : []), '--text', 'screens.txt', ...extra],
                      { cwd: dir, encoding: 'utf8' });
  if (r.status !== 0) throw new Error('quorl-headless ' + keys + ': status ' + r.status + ': ' + r.stderr);
  const screens = fs.readFileSync(path.join(dir, 'screens.txt'), 'latin1').split('\f\n');
  return { dir, screens };
}

// The colours of a PNG's palette, as 0xRRGGBB.
function pngpalette(file) {
  const b = fs.readFileSync(file);
  for (let at = 8; at < b.length;) {
    const len = b.readUInt32BE(at), type = b.toString('latin1', at + 4, at + 8);
    if (type === 'PLTE') {
      const out = [];
      for (let i = 0; i < len; i += 3) out.push((b[at + 8 + i] << 16) | (b[at + 9 + i] << 8) | b[at + 10 + i]);
      return out;
    }
    at += 12 + len;
  }
  throw new Error('no palette in ' + file);
}

// The server scripts/web runs, with its compressed copies.
const webserve = path.join(__dirname, '..', '..', 'scripts', 'webserve.py');
function startserver() {
  return new Promise((resolve, reject) => {
    // Port 0: the system picks a free one, which the server prints.
    const p = spawn('python3', ['-u', webserve, site, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    p.stdout.on('data', (d) => {
      seen += d;
      const m = /127\.0\.0\.1:(\d+)/.exec(seen);
      if (m) resolve({ process: p, port: Number(m[1]) });
    });
    p.on('exit', (code) => reject(new Error('http.server ended: ' + code)));
    setTimeout(() => reject(new Error('http.server did not start')), 10000);
  });
}

// CPU time of the browser and every process it started, in seconds.
function browsercpu(rootpid) {
  const tick = 100;  // USER_HZ
  const parent = new Map(), cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / tick);
    } catch (e) {}
  }
  const each = new Map();
  for (const [pid, t] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === rootpid) {
        let kind = 'browser';
        try {
          const m = /--type=(\S+)/.exec(fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1').replace(/\0/g, ' '));
          if (m) kind = m[1];
        } catch (e) {}
        each.set(pid + ' ' + kind, t);
        break;
      }
    }
  }
  return each;
}
// What the page costs: its renderer and the GPU process that shows its
// frames. The browser process's own housekeeping (storage, the test's
// DevTools connection) is shown apart.
function cpudelta(before, after) {
  let total = 0, browserside = 0;
  const parts = [];
  for (const [k, t] of after) {
    const d = t - (before.get(k) || 0);
    if (/ (renderer|gpu-process)$/.test(k)) total += d;
    else browserside += d;
    if (d > 0) parts.push(k + ' ' + d.toFixed(2) + ' s');
  }
  return { total, browserside, parts };
}

// The goal is met in one of two 5-second spells, so that a moment's load
// elsewhere on the machine does not fail it.
async function idle(what) {
  // What the last key started has settled, and so has the optimizing
  // compile that the browser runs in the background after a page loads.
  await sleep(2500);
  const pid = browser.process().pid;
  let share = 1;
  for (let spell = 0; spell < 2 && share >= 0.02; ++spell) {
    const before = browsercpu(pid), t0 = Date.now();
    await sleep(5000);
    const d = cpudelta(before, browsercpu(pid));
    const seconds = (Date.now() - t0) / 1000;
    share = d.total / seconds;
    console.log(`  idle on ${what}: the page ${(share * 100).toFixed(2)}% of a core, the browser process ` +
                `${(d.browserside / seconds * 100).toFixed(2)}% (${d.parts.join(', ')})`);
  }
  if (share >= 0.02) throw new Error(`idle on ${what} used ${(share * 100).toFixed(1)}% of a core`);
}

let openpages = [];
async function openpage(url, viewport = {}) {
  const page = await browser.newPage();
  openpages.push(page);
  await page.setViewport(Object.assign({ width: 1000, height: 760 }, viewport));
  page.on('console', (m) => {
    if (m.type() === 'error') consoleproblems.push(m.text());
  });
  page.on('pageerror', (e) => consoleproblems.push('page error: ' + (e.stack || e.message)));
  page.on('requestfailed', (r) => consoleproblems.push('request failed: ' + r.url()));
  page.on('response', (r) => {
    if (r.status() >= 400) consoleproblems.push('HTTP ' + r.status() + ': ' + r.url());
  });
  // Pointer lock cannot take hold in a headless browser; the requests are counted.
  await page.evaluateOnNewDocument(() => {
    window.quorlLockRequests = 0;
    const request = Element.prototype.requestPointerLock;
    Element.prototype.requestPointerLock = function () {
      ++window.quorlLockRequests;
      try {
        const p = request.apply(this, arguments);
        if (p && p.catch) p.catch(() => {});
      } catch (e) {}
      return Promise.resolve();
    };
  });
  await page.goto(url);
  await page.focus('#screen');
  return page;
}

const text = (page) => page.evaluate(quorlScreenText);
const title = (page) => page.evaluate(() => document.title);
async function screen(page, want, what) {
  let got = null;
  try {
    return await until(what, async () => {
      got = await text(page);
      return got === want ? got : null;
    }, 15000);
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify({
      url: location.href, loading: !document.getElementById('loading').hidden,
      ran: !!(window.Module && Module.calledRun), status: document.getElementById('status').textContent,
      canvas: document.getElementById('screen').width + 'x' + document.getElementById('screen').height,
      ready: document.readyState, fs: typeof FS, worker: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
      loaded: performance.getEntriesByType('resource').map((r) => r.name.replace(location.origin, '') + ' ' + r.duration.toFixed(0)) }));
    throw new Error(`${what}: the canvas shows\n${got}\ninstead of\n${want}\n(${state})`);
  }
}
async function running(page) {
  return until('cycles/s in the title', async () => /cycles\/s/.test(await title(page)), 15000);
}
async function typekeys(page, keys) {
  for (const k of keys) {
    await page.keyboard.press(k);
    await sleep(20);
  }
}
async function pagefile(page, name) {
  return page.evaluate((n) => {
    try {
      return Array.from(FS.readFile('/quorl/' + n));
    } catch (e) {
      return null;
    }
  }, name);
}
async function untilfile(page, name) {
  try {
    return Buffer.from(await until(name + ' in the page\'s files', () => pagefile(page, name), 20000));
  } catch (e) {
    const seen = await page.evaluate(() => [document.title, FS.readdir('/quorl').join(' ')].join(': '));
    throw new Error(e.message + ' (' + seen + ')\n' + (await text(page)));
  }
}
const chars = (s) => s.split('').map((c) => (c === ' ' ? 'Space' : c));

async function closepages() {
  for (const p of openpages) if (!p.isClosed()) await p.close().catch(() => {});
  openpages = [];
}

let base;
const cases = [];
function test(name, body) {
  cases.push({ name, body });
}

test('title page: no console error, the text equals quorl-headless --text', async () => {
  const want = headless('title', '').screens[0];
  const page = await openpage(base + '/?clock=1234');
  await screen(page, want, 'the title page');
  if ((await title(page)) !== 'QUORL') throw new Error('title ' + (await title(page)));
  await page.close();
});

test('test mode: where quorl-headless quits after the script, the page says so and hands over its keys', async () => {
  const page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent('ENTER wait:20'));
  await until('the word', async () => /^Test script played/.test(await page.$eval('#status', (e) => e.textContent)));
  await running(page);
  await page.keyboard.press('y');
  await until('the panel by the page\'s own key', async () => /Press ENTER/.test((await text(page)) || ''));
  await page.close();
});

test('ENTER starts the colonies: their colours on the canvas, cycles/s in the title; full screen; SPACE pauses', async () => {
  const h = headless('run', 'ENTER wait:20', ['--screen', 'screen.png']);
  const palette = pngpalette(path.join(h.dir, 'screen.png'));
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.keyboard.press('Enter');
  await running(page);
  const seen = new Set(await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = new Set();
    for (let i = 0; i < d.length; i += 4) out.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return Array.from(out);
  }));
  const size = await page.evaluate(() => { const c = document.getElementById('screen'); return c.width + 'x' + c.height; });
  if (size !== '640x480') throw new Error('canvas ' + size);
  for (let i = 0; i < 4; ++i) {
    const rgb = palette[colonycolor[i]];
    if (!seen.has(rgb)) throw new Error(`colony ${i}'s colour ${rgb.toString(16)} is not on the canvas`);
  }
  if (args.shot) {
    await sleep(1500);
    await page.screenshot({ path: args.shot });
  }
  // Full screen by F11 and by the button, both ways; the program runs on.
  const full = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
  await page.keyboard.press('F11');
  await until('full screen by F11', async () => (await full()) === 'stage');
  await page.keyboard.press('F11');
  await until('out of full screen by F11', async () => !(await full()));
  await page.click('#full');
  await until('full screen by the button', async () => (await full()) === 'stage');
  await page.evaluate(() => document.exitFullscreen());
  await until('out of full screen', async () => !(await full()));
  await page.focus('#screen');
  await running(page);

  // Pause: ENTER and both buttons each go on.
  for (const resume of ['ENTER', 'both buttons']) {
    await page.keyboard.press('Space');
    await until('the paused title', async () => (await title(page)) === PAUSETITLE);
    if (resume === 'ENTER') {
      await page.keyboard.press('Enter');
    } else {
      const b = await (await page.$('#screen')).boundingBox();
      await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
      await page.mouse.down({ button: 'left' });
      await page.mouse.down({ button: 'right' });
      await sleep(200);
      await page.mouse.up({ button: 'right' });
      await page.mouse.up({ button: 'left' });
    }
    await until('running after ' + resume, async () => /cycles\/s/.test(await title(page)));
  }
  await page.close();
});

// Whether leaving the page now would ask first (the page prevents the
// default of beforeunload).
const asksbeforeleaving = (page) => page.evaluate(() => {
  const e = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(e);
  return e.defaultPrevented;
});
const runline = (page) => page.$eval('#run', (e) => (e.hidden ? '' : e.textContent));

test('the page says what runs: slowdown and speed, pause; "Saved NAME"; leaving asks only with a world unsaved', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  if ((await runline(page)) !== '') throw new Error('the title page: ' + (await runline(page)));
  if (await asksbeforeleaving(page)) throw new Error('leaving the title page asks');
  await page.keyboard.press('Enter');
  await until('the speed on the page', async () => /^Running, slowdown 0: [\d.]+[kM]? cycles\/s$/.test(await runline(page)));
  if (!(await asksbeforeleaving(page))) throw new Error('leaving a running world unsaved does not ask');
  for (const [key, slowdown] of [[',', 1], [',', 2], ['.', 1]]) {
    await page.keyboard.press(key);
    await until('slowdown ' + slowdown, async () => (await runline(page)).startsWith('Running, slowdown ' + slowdown));
  }
  await until('the speed at slowdown 1', async () => /^Running, slowdown 1: [\d.]+ cycles\/s$/.test(await runline(page)));
  await page.keyboard.press('Space');
  await until('paused on the page', async () => (await runline(page)) === 'Paused: ENTER or both mouse buttons to go on');
  await idle('pause mode');
  await page.keyboard.press('Enter');
  await until('running again', async () => (await runline(page)).startsWith('Running'));
  // A parameter file saved is no world saved; a world file is.
  for (const [key, name, asks] of [['w', 'st.prm', true], ['W', 'st.wld', false]]) {
    await typekeys(page, [key, ...chars(name), 'Enter']);
    await until('"Saved ' + name + '"', () => page.$eval('#saved', (e, n) => !e.hidden && e.textContent === 'Saved ' + n, name));
    await sleep(100);
    if ((await asksbeforeleaving(page)) !== asks) throw new Error('after saving ' + name + ' leaving asks: ' + !asks);
  }
  await page.keyboard.press('q');
  await until('the exit screen', () => page.evaluate(() => !document.getElementById('exit').hidden));
  if (await asksbeforeleaving(page)) throw new Error('leaving the exit screen asks');
  if ((await runline(page)) !== '') throw new Error('the exit screen: ' + (await runline(page)));
  await page.close();
});

test('Delete removes a saved file after asking, from the storage too; Cancel keeps it', async () => {
  let page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.evaluate(() => new Promise((done) => Module.quorlPutFile('/quorl/gone.prm', new Uint8Array(3), done)));
  const listed = () => page.evaluate(() => Array.from(document.querySelectorAll('#files option')).map((o) => o.value));
  for (const [answer, kept] of [['#removeno', true], ['#remove button[value=delete]', false]]) {
    await page.select('#files', 'gone.prm');
    await page.click('#delete');
    await until('the question', () => page.evaluate(() => document.getElementById('remove').open));
    await page.click(answer);
    if (kept) {
      await sleep(300);
      if (!(await pagefile(page, 'gone.prm')) || !(await listed()).includes('gone.prm')) throw new Error('Cancel deleted it');
    } else {
      await until('gone.prm deleted', async () => !(await pagefile(page, 'gone.prm')) && !(await listed()).includes('gone.prm'));
    }
  }
  await page.close();
  page = await openpage(base + '/?clock=1234');
  await untilfile(page, 'wobrel.wld');
  if (await pagefile(page, 'gone.prm')) throw new Error('gone.prm is back after a reload');
  await page.close();
});

// The canvas's pixels as 0xRRGGBB.
const pixels = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const out = [];
  for (let i = 0; i < d.length; i += 4) out.push((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
  return { w: c.width, h: c.height, px: out };
});
// The box of the pixels that differ between two pictures, or null.
function changed(a, b) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let i = 0; i < a.px.length; ++i) {
    if (a.px[i] === b.px[i]) continue;
    const x = i % a.w, y = Math.floor(i / a.w);
    x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
  }
  return x1 < 0 ? null : { x0, y0, x1, y1 };
}

test('the mouse counts only over the picture, never locked: the square follows it; a button off the picture is no click', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.keyboard.press('Enter');
  await running(page);
  const b = await (await page.$('#screen')).boundingBox();
  const keys = await (await page.$('#keys')).boundingBox();
  // Sweeps beside the picture are no strong movement.
  for (let i = 0; i < 12; ++i) {
    await page.mouse.move(keys.x + (i % 2 ? keys.width - 5 : 5), keys.y + keys.height / 2);
    await sleep(30);
  }
  await sleep(300);
  if ((await title(page)) === PAUSETITLE) throw new Error('motion beside the picture paused the colonies');

  await page.keyboard.press('Space');
  await until('the paused title', async () => (await title(page)) === PAUSETITLE);
  await sleep(200);
  // Into the picture (no movement yet), then along it: the square shows
  // and follows by the picture's scale.
  const sx = 640 / b.width, sy = 480 / b.height;
  let at = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  await page.mouse.move(at.x, at.y);
  const before = await pixels(page);
  const along = async (dx, dy) => {
    for (let i = 1; i <= 5; ++i) {
      await page.mouse.move(at.x + dx * i / 5, at.y + dy * i / 5);
      await sleep(20);
    }
    at = { x: at.x + dx, y: at.y + dy };
    await sleep(300);
    return pixels(page);
  };
  const shown = await along(30, 0);
  const first = changed(before, shown);
  if (!first || first.x1 - first.x0 !== 40 || first.y1 - first.y0 !== 40)
    throw new Error('no square after moving over the picture: ' + JSON.stringify(first));
  const moved = changed(shown, await along(40, 30));
  const want = { x: Math.round(40 * sx), y: Math.round(30 * sy) };
  const got = { x: moved.x1 - first.x1, y: moved.y1 - first.y1 };
  if (Math.abs(got.x - want.x) > 2 || Math.abs(got.y - want.y) > 2)
    throw new Error('the square moved ' + JSON.stringify(got) + ' for ' + JSON.stringify(want));

  // Off the picture to a button: the click is the button's, the program
  // stays paused, and the pointer was never asked for.
  const full = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
  await page.click('#full');
  await until('full screen by the button in pause mode', async () => (await full()) === 'stage');
  await page.evaluate(() => document.exitFullscreen());
  await until('out of full screen', async () => !(await full()));
  if ((await title(page)) !== PAUSETITLE) throw new Error('the click on the button left pause mode');
  const locks = await page.evaluate(() => window.quorlLockRequests);
  if (locks) throw new Error(locks + ' pointer lock requests');
  await page.close();
});

test('Copy link: a link with the settings now starts from them, as --set does; bad values get --set\'s refusal and the defaults', async () => {
  // Settings changed by keys, then the link.
  const changes = 'ENTER wait:100 A A b l l T M wait:50 w type:orig.prm';
  let page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(changes));
  const orig = await untilfile(page, 'orig.prm');
  await until('the script played', async () => /^Test script played/.test(await page.$eval('#status', (e) => e.textContent)));
  await page.browserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.click('#share');
  await until('the word', async () => /^Link copied/.test(await page.$eval('#status', (e) => e.textContent)));
  const link = await page.$eval('#sharelink', (a) => a.href);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (copied !== link) throw new Error('the clipboard holds ' + copied + ', the page shows ' + link);
  const fragment = new URL(link).hash.slice(1);
  if (!/(^|&)seed=-?\d+/.test(fragment) || !/(^|&)preyvalue=4(&|$)/.test(fragment) || fragment.length > 200)
    throw new Error('the link ' + link);
  await page.close();

  // The link (with a test mode, to compare) starts from them: the same file
  // as the first page's and as quorl-headless's with --set.
  const keys = 'ENTER wait:10 w type:copy.prm';
  const sets = fragment.split('&').flatMap((item) => ['--set', item]);
  const want = fs.readFileSync(path.join(headless('link', keys, sets).dir, 'copy.prm'));
  page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(keys) + '#' + fragment);
  const got = await untilfile(page, 'copy.prm');
  if (!got.equals(orig)) throw new Error('the link\'s start differs from the settings shared:\n' + got + '\n' + orig);
  if (!got.equals(want)) throw new Error('the link\'s start differs from quorl-headless --set ' + fragment);
  await page.close();

  // Refused as --set refuses: its message, and the usual start.
  const usual = fs.readFileSync(path.join(headless('nolink', keys).dir, 'copy.prm'));
  for (const bad of ['traillength=9999', 'preyvalue=abc', 'colour=3', 'preyvalue', 'statesperant=3&traillength=20']) {
    const r = spawnSync(headlessbin, bad.split('&').flatMap((item) => ['--set', item]).concat(['--show-params']), { encoding: 'utf8' });
    const refusal = r.stderr.split('\n')[0].replace(/^quorl-headless: /, '');
    page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(keys) + '#' + bad);
    const note = () => page.$eval('#linknote', (e) => (e.hidden ? '' : e.textContent));
    await until(bad + ' refused', async () => (await note()).includes(refusal))
      .catch(async (e) => { throw new Error(e.message + ': ' + (await note()) + ' for ' + refusal); });
    if (!(await untilfile(page, 'copy.prm')).equals(usual)) throw new Error('after ' + bad + ' the start is not the usual one');
    await page.close();
  }
});

// Fingers on the screen, as a touch screen sends them: each step a list of
// [x, y] points down (none: all lifted), then a pause in ms.
async function fingers(page, steps) {
  const cdp = await page.createCDPSession();
  let down = 0;
  for (const [points, ms] of steps) {
    const type = points.length === 0 ? 'touchEnd' : points.length !== down ? 'touchStart' : 'touchMove';
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    down = points.length;
    if (ms) await sleep(ms);
  }
  await cdp.detach();
}
const tap = (page, x, y) => fingers(page, [[[[x, y]], 60], [[], 0]]);
async function tapon(page, selector) {
  const b = await (await page.$(selector)).boundingBox();
  await tap(page, b.x + b.width / 2, b.y + b.height / 2);
}
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

test('touch: a tap is ENTER on a text screen; the key bar and the sheet send keys; only a file prompt brings the keyboard; text fits 390 px', async () => {
  const page = await openpage(base + '/?clock=1234', PHONE);
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  if (await page.$eval('#keybar', (e) => e.hidden)) throw new Error('no key bar on a touch screen');
  // The title page's 80 columns within the width, no sideways scrolling.
  const fit = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, right: r.right, cell: r.width / 80, width: innerWidth, scroll: document.documentElement.scrollWidth };
  });
  if (fit.left < 0 || fit.right > fit.width || fit.scroll > fit.width || fit.cell < 4.5)
    throw new Error('the text screen does not fit 390 px: ' + JSON.stringify(fit));
  await tapon(page, '#screen');
  await running(page);
  const softfocused = async () => (await focused(page)) === 'softkeys';
  // The key bar's keys, and a tap that leaves the help screen.
  await tapon(page, '#keybar [data-key="104"]');
  await until('the help', async () => (await text(page)) !== null);
  if (await softfocused()) throw new Error('the keyboard came for the help screen');
  while ((await text(page)) !== null) {
    await tapon(page, '#screen');
    await sleep(150);
  }
  await running(page);
  await tapon(page, '#keybar [data-key="44"]');
  await until('slowdown 1 by the key bar', async () => (await runline(page)).startsWith('Running, slowdown 1'));
  await tapon(page, '#keybar [data-key="46"]');
  await until('slowdown 0 by the key bar', async () => (await runline(page)).startsWith('Running, slowdown 0'));
  // The sheet's W: its prompt has the keyboard, which types the name.
  await tapon(page, '#allkeys');
  await until('the sheet', () => page.evaluate(() => document.getElementById('sheet').open));
  await tapon(page, '#sheetkeys [data-key="87"]');
  await until('the prompt', async () => /wld/.test((await text(page)) || ''));
  if (!(await softfocused())) throw new Error('no keyboard for the prompt: the focus on ' + (await focused(page)));
  await page.keyboard.type('tx.wld');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('d');
  await page.keyboard.press('Enter');
  await untilfile(page, 'tx.wld');
  await until('the keyboard gone after the prompt', async () => !(await softfocused()));
  await running(page);
  await tapon(page, '#keybar [data-key="32"]');
  await until('paused by the key bar', async () => (await title(page)) === PAUSETITLE);
  await tapon(page, '#keybar [data-buttons="3"]');
  await running(page);
  await page.close();
});

test('touch in pause mode as the mouse in quorl-headless: a tap rewards, a long press punishes, a drag moves the square, two fingers go on', async () => {
  // Where the ants stand in pause mode, from quorl-headless: two with no
  // other ant near, for the square to take.
  // (A press counts only 0.3 s after the last one, or after the clock's start.)
  const start = 'ENTER wait:700 SPACE sleep:400';
  const h0 = headless('touch0', start, ['--world', 'paused.wld']);
  const ants = Array.from(fs.readFileSync(path.join(h0.dir, 'paused.wld'), 'latin1')
    .matchAll(/Ant \d+ of Colony \d+:\s+x (-?\d+) y (-?\d+)/g), (m) => ({ x: Number(m[1]), y: Number(m[2]) }));
  const alone = ants.filter((a) => a.x > 30 && a.x < 600 && a.y > 60 && a.y < 440 &&
    ants.every((b) => b === a || Math.abs(b.x - a.x) > 24 || Math.abs(b.y - a.y) > 24));
  if (alone.length < 2) throw new Error('no two ants stand alone: ' + JSON.stringify(ants));
  const [a, b] = alone;
  const keys = `${start} move:${4 * (a.x - 319)},${4 * (a.y - 239)} click:left ` +
               `move:${4 * (b.x - a.x)},${4 * (b.y - a.y)} click:right W type:touch.wld`;
  const want = fs.readFileSync(path.join(headless('touch', keys).dir, 'touch.wld'));
  const unjudged = fs.readFileSync(path.join(headless('touch1', start + ' W type:touch.wld').dir, 'touch.wld'));
  if (want.equals(unjudged)) throw new Error('the clicks changed nothing in quorl-headless: ' + keys);

  const page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(start), { hasTouch: true });
  await until('the script played', async () => /^Test script played/.test(await page.$eval('#status', (e) => e.textContent)));
  await until('the paused title', async () => (await title(page)) === PAUSETITLE);
  await sleep(400);
  const box = await (await page.$('#screen')).boundingBox();
  const sx = box.width / 640, sy = box.height / 480;
  const at = (p) => [box.x + (p.x + 0.25) * sx, box.y + (p.y + 0.25) * sy];
  await tap(page, ...at(a));
  await sleep(800);
  await fingers(page, [[[at(b)], 800], [[], 800]]);
  // A drag from b down and right: the square ends where the finger lifts.
  const before = await pixels(page);
  const to = { x: Math.min(600, b.x + 60), y: Math.min(440, b.y + 50) };
  const steps = [];
  for (let i = 0; i <= 6; ++i) steps.push([[at({ x: b.x + (to.x - b.x) * i / 6, y: b.y + (to.y - b.y) * i / 6 })], 60]);
  await fingers(page, [...steps, [[], 400]]);
  const moved = changed(before, await pixels(page));
  if (!moved || Math.abs(moved.x1 - (to.x + 20)) > 1 || Math.abs(moved.y1 - (to.y + 20)) > 1)
    throw new Error('the drag to ' + JSON.stringify(to) + ' changed ' + JSON.stringify(moved));
  if ((await title(page)) !== PAUSETITLE) throw new Error('the drag left pause mode');
  await typekeys(page, ['W', ...chars('touch.wld'), 'Enter']);
  if (!(await untilfile(page, 'touch.wld')).equals(want)) throw new Error('touch.wld differs from quorl-headless\'s: ' + keys);
  await running(page);
  await page.keyboard.press('Space');
  await until('paused again', async () => (await title(page)) === PAUSETITLE);
  await fingers(page, [[[at(a)], 30], [[at(a), at(b)], 80], [[], 0]]);
  await running(page);
  await page.close();
});

// A key pressed on the picture, as the browser would dispatch it: whether the
// page took it from the browser (prevented its default).
function keyon(page, key, mods = {}) {
  return page.evaluate((key, mods) => {
    const e = new KeyboardEvent('keydown', Object.assign({ key, bubbles: true, cancelable: true }, mods));
    document.getElementById('screen').dispatchEvent(e);
    return e.defaultPrevented;
  }, key, mods);
}
const ALTGR = { ctrlKey: true, altKey: true };
const focused = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const outlined = (page) => page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle !== 'none');

test('keys: the screen shown takes only its keys, the rest stay the browser\'s; AltGr characters arrive', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.keyboard.press('Enter');
  await running(page);
  // While the colonies run, only the command keys are the program's.
  const browsers = ['F5', 'F12', 'F3', 'F6', 'F7', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'Home', 'End', 'PageUp',
                    'PageDown', 'Backspace', 'Tab', 'o', '/', "'"];
  for (const key of browsers) if (await keyon(page, key)) throw new Error(key + ' taken while running');
  for (const [key, mods] of [['w', { ctrlKey: true }], ['f', { altKey: true }], ['r', { metaKey: true }]])
    if (await keyon(page, key, mods)) throw new Error(JSON.stringify(mods) + ' ' + key + ' taken');
  for (const key of [',', '.', 'z']) if (!(await keyon(page, key))) throw new Error('command key ' + key + ' not taken');
  if ((await title(page)) === PAUSETITLE) throw new Error('a key the program does not take paused it');

  // A text screen takes any key: the panel stays up through them.
  await page.keyboard.press('y');
  await until('the panel', async () => /Press ENTER/.test((await text(page)) || ''));
  for (const key of ['F5', 'ArrowDown', 'PageDown', 'o']) if (!(await keyon(page, key))) throw new Error(key + ' not taken on the panel');
  await page.keyboard.press('Enter');
  await running(page);

  // AltGr characters (Ctrl+Alt on some systems) reach a prompt.
  await page.keyboard.press('W');
  await until('the prompt', async () => /wld/.test((await text(page)) || ''));
  await page.keyboard.press('a');
  if (!(await keyon(page, '@', ALTGR))) throw new Error('AltGr @ not taken');
  await page.keyboard.press('b');
  if (!(await keyon(page, '#', ALTGR))) throw new Error('AltGr # not taken');
  await typekeys(page, [...chars('.wld'), 'Enter']);
  await untilfile(page, 'a@b#.wld');
  await running(page);
  await page.close();
});

test('keyboard: Tab moves the focus visibly; buttons, the list and Start again work by keys, which the program does not get', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.evaluate(() => new Promise((done) => Module.quorlPutFile('/quorl/a.prm', new Uint8Array(1),
    () => Module.quorlPutFile('/quorl/b.prm', new Uint8Array(1), done))));
  await page.keyboard.press('Enter');
  await running(page);
  await page.keyboard.press('Tab');
  if ((await focused(page)) !== 'full' || !(await outlined(page))) throw new Error('Tab: the focus on ' + (await focused(page)));
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  if ((await focused(page)) !== 'screen' || !(await outlined(page))) throw new Error('Shift+Tab: the focus on ' + (await focused(page)));
  await page.keyboard.press('Tab');
  // On a button the keys are the button's: q does not quit, ENTER and SPACE press it.
  const full = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
  await page.keyboard.press('q');
  for (const key of ['Enter', 'Space']) {
    await page.keyboard.press(key);
    // The bar hides in full screen: the keys go to the picture.
    await until('full screen by ' + key + ' on the button', async () => (await full()) === 'stage' &&
      (await focused(page)) === 'screen');
    await page.evaluate(() => document.exitFullscreen());
    await until('out of full screen', async () => !(await full()));
    await page.keyboard.press('Tab');
    if ((await focused(page)) !== 'full') throw new Error('Tab after full screen: the focus on ' + (await focused(page)));
  }
  await sleep(200);
  if (!/cycles\/s/.test(await title(page))) throw new Error('keys on the button reached the program: ' + (await title(page)));
  // The saved files list.
  await page.keyboard.press('Tab');
  if ((await focused(page)) !== 'files') throw new Error('Tab after the button: the focus on ' + (await focused(page)));
  const chosen = () => page.$eval('#files', (l) => l.value);
  const first = await chosen();
  await page.keyboard.press('ArrowDown');
  if ((await chosen()) === first) throw new Error('ArrowDown on the list chose nothing else: ' + first + ' ' + await page.$eval('#files', (l) => l.options.length));
  // Start again from the keyboard.
  await page.focus('#screen');
  await page.keyboard.press('q');
  await until('the exit screen', async () => (await focused(page)) === 'again');
  if (!(await outlined(page))) throw new Error('no focus ring on Start again');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  await page.close();
});

test('y shows the panel as quorl-headless does; ENTER goes back; idle on the panel', async () => {
  const keys = 'ENTER wait:300 y';
  const want = headless('panel', keys).screens[1];
  const page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(keys));
  await screen(page, want, 'the panel');
  await idle('the panel');
  await page.keyboard.press('Enter');
  await running(page);
  await page.close();
});

// Scripts that go through pause mode, the mouse, the panel and a changed
// parameter must give the same files in the page as in quorl-headless.
const samescripts = [
  ['pause.wld', 'ENTER wait:700 SPACE move:40,-12 click:left move:-80,30 click:right ENTER wait:400 W type:pause.wld'],
  ['panel.wld', 'ENTER wait:300 y n ENTER wait:900 x wait:100 W type:panel.wld'],
  ['params.prm', 'ENTER wait:100 l l T wait:50 w type:params.prm'],
];
test('the same clock and keys give the same files through pause mode, the mouse and the panel', async () => {
  for (const [name, keys] of samescripts) {
    const h = headless(name, keys);
    const want = fs.readFileSync(path.join(h.dir, name));
    const page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(keys));
    const got = await untilfile(page, name);
    if (!got.equals(want)) throw new Error(name + ' differs from quorl-headless\'s, after ' + keys);
    await page.close();
  }
});

test('the same clock and keys give the same world file; saved, reloaded, loaded; downloaded', async () => {
  const keys = 'ENTER wait:2000 W type:same.wld';
  const h = headless('world', keys);
  const want = fs.readFileSync(path.join(h.dir, 'same.wld'));
  let page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(keys));
  const got = await untilfile(page, 'same.wld');
  if (!got.equals(want)) throw new Error('same.wld differs from quorl-headless\'s');
  await page.close();  // a saved file is in the storage before its name shows

  // A new page finds it in the browser's storage and loads it with R.
  const again = 'R type:same.wld W type:back.wld';
  spawnSync(headlessbin, ['--clock', '1234', '--keys', again], { cwd: h.dir });
  const wantback = fs.readFileSync(path.join(h.dir, 'back.wld'));
  page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent(again));
  const back = await untilfile(page, 'back.wld');
  if (!back.equals(wantback)) throw new Error('back.wld, saved after loading same.wld, differs from quorl-headless\'s');

  // The download button hands the file to the computer.
  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await until('same.wld in the list', () => page.evaluate(() =>
    Array.from(document.querySelectorAll('#files option')).some((o) => o.value === 'same.wld')));
  await page.select('#files', 'same.wld');
  await page.click('#download');
  const file = path.join(downloads, 'same.wld');
  await until('the download', () => fs.existsSync(file) && fs.readFileSync(file).equals(want), 10000);
  await page.close();
});

test('two tabs of the page saving in turn: each keeps the other\'s file', async () => {
  // The second tab has read the storage before the first saves, so it does
  // not have the first one's file in memory when it saves its own.
  const two = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent('ENTER wait:1000000 W type:two.wld'));
  await until('the second tab running', () => two.evaluate(() => window.Module && Module.calledRun));
  const one = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent('ENTER wait:50 W type:one.wld'));
  await untilfile(one, 'one.wld');
  await two.bringToFront();  // a tab out of sight runs only a few slices a second
  await untilfile(two, 'two.wld');
  const three = await openpage(base + '/?clock=1234');
  await untilfile(three, 'one.wld');
  await untilfile(three, 'two.wld');
});

test('upload: a file from the computer is loaded by its name; a bad name or content is refused', async () => {
  let page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  const h = headless('upload', 'ENTER wait:100 W type:up.wld');
  const world = fs.readFileSync(path.join(h.dir, 'up.wld'));
  const params = fs.readFileSync(path.join(__dirname, '..', '..', 'data', 'examples', 'shmoo.prm'));
  const status = () => page.$eval('#status', (e) => e.textContent);
  let uploads = 0;
  async function uploaded(name, content) {
    // A folder each time: the same file chosen again would not be news to the page.
    const file = path.join(scratch, 'upload', String(++uploads), name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content);
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await (await page.$('#uploadfile')).uploadFile(file);
  }
  await uploaded('up.wld', world);
  const got = await untilfile(page, 'up.wld');
  if (!got.equals(world)) throw new Error('the uploaded file differs');
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await running(page);
  await typekeys(page, ['R', ...chars('up.wld'), 'Enter']);
  await until('the loaded world running', async () => /cycles\/s/.test(await title(page)) &&
    (await page.evaluate(() => { const c = document.getElementById('screen'); return c.width + 'x' + c.height; })) === '640x480');

  // Refused at once, nothing stored: a bad name, and what no load would take.
  for (const [name, content] of [['bad name.wld', world], ['notes.txt', 'hello, world\n'],
                                  ['cut.wld', world.subarray(0, 400)], ['shot.prm', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 1])]]) {
    await uploaded(name, content);
    const said = await until(name + ' refused', async () => (/Not uploaded/.test(await status()) ? status() : null));
    if (name !== 'bad name.wld' && !said.includes(name + ' is no parameter or world file')) throw new Error(said);
    if (await pagefile(page, name)) throw new Error(name + ' was stored');
  }

  // The same name again: the question first; Cancel, Keep both, Replace.
  for (const [answer, where] of [['#keepold', null], ['#keepboth', 'up-2.wld'], ['#replaceyes', 'up.wld']]) {
    await uploaded('up.wld', params);
    await until('the question', () => page.evaluate(() => document.getElementById('replace').open));
    if (!Buffer.from(await pagefile(page, 'up.wld')).equals(world)) throw new Error('up.wld changed before the answer');
    await page.click(answer);
    if (where) {
      await until(where + ' uploaded', async () => /^Uploaded/.test(await status())).catch(async (e) => {
        throw new Error(e.message + ': ' + (await status()));
      });
      if (!Buffer.from(await pagefile(page, where)).equals(params)) throw new Error(answer + ': ' + where + ' differs');
    } else {
      await until('the upload given up', async () => /Not uploaded/.test(await status()));
    }
    if (answer !== '#replaceyes' && !Buffer.from(await pagefile(page, 'up.wld')).equals(world))
      throw new Error(answer + ' changed up.wld');
  }
  await page.close();
  // Uploads are in the browser's storage.
  page = await openpage(base + '/?clock=1234');
  if (!(await untilfile(page, 'up.wld')).equals(params) || !(await untilfile(page, 'up-2.wld')).equals(params))
    throw new Error('the uploads are not kept over a reload');
  await page.close();
});

// An overwrite and a new name alike: the refusal is told, nothing of the
// save is left, and the list and a reload show what the storage holds.
test('a save the browser refuses: "File creation error.", the old file kept, no new name', async () => {
  let page = await openpage(base + '/?clock=1234&keys=' + encodeURIComponent('ENTER wait:50 W type:kept.wld'));
  const before = await untilfile(page, 'kept.wld');
  await page.close();
  const listed = (p) => p.evaluate(() => Array.from(document.querySelectorAll('#files option')).map((o) => o.value));
  for (const [name, old] of [['kept.wld', before], ['fresh.wld', null]]) {
    page = await openpage(base + '/?clock=1234');
    await untilfile(page, 'kept.wld');
    await page.keyboard.press('Enter');
    await running(page);
    await page.evaluate(() => {
      window.quorlRealTransaction = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function () {
        throw new DOMException('The storage is full.', 'QuotaExceededError');
      };
    });
    await typekeys(page, ['W', ...chars(name), 'Enter']);
    await until(name + ': the message', async () => /^File creation error\./m.test((await text(page)) || ''));
    const after = await pagefile(page, name);
    if (old ? !Buffer.from(after).equals(old) : after) throw new Error('the refused save changed ' + name);
    if (!old && (await listed(page)).includes(name)) throw new Error(name + ' is listed under Saved files');
    const left = await page.evaluate(() => FS.readdir('/quorl').filter((n) => n[0] === '.' && n.length > 2));
    if (left.length) throw new Error('left behind: ' + left.join(' '));
    await page.evaluate(() => { IDBDatabase.prototype.transaction = window.quorlRealTransaction; });
    await page.keyboard.press('Enter');
    await running(page);
    await page.close();
    // What a new page finds in the storage.
    page = await openpage(base + '/?clock=1234');
    await untilfile(page, 'kept.wld');
    const stored = await pagefile(page, name);
    if (old ? !Buffer.from(stored).equals(old) : stored) throw new Error('the storage holds another ' + name);
    await page.close();
  }
});

test('a narrow screen: the examples the texts name are in the page, README is linked, the exit text fits', async () => {
  const page = await openpage(base + '/?clock=1234');
  await page.setViewport({ width: 360, height: 640 });
  for (const name of ['wobrel.wld', 'shmoo.prm']) {
    const want = fs.readFileSync(path.join(__dirname, '..', '..', 'data', 'examples', name));
    if (!(await untilfile(page, name)).equals(want)) throw new Error(name + ' differs from data/examples');
  }
  const listed = await page.evaluate(() => Array.from(document.querySelectorAll('#files option')).map((o) => o.value));
  if (!listed.includes('wobrel.wld') || !listed.includes('shmoo.prm')) throw new Error('listed: ' + listed.join(' '));
  await page.keyboard.press('Enter');
  await running(page);
  await typekeys(page, ['R', ...chars('wobrel.wld'), 'Enter']);
  await until('wobrel.wld running', async () => /cycles\/s/.test(await title(page)) && (await text(page)) === null);
  const readme = async (selector) => {
    const href = await page.$eval(selector, (a) => a.href);
    const got = await page.evaluate((u) => fetch(u).then((r) => r.text()), href);
    if (!got.startsWith(fs.readFileSync(path.join(__dirname, '..', '..', 'README.md'), 'utf8').slice(0, 200)))
      throw new Error(selector + ' does not lead to the README');
  };
  await readme('#keys a.readme');
  await page.keyboard.press('q');
  await until('the exit screen', () => page.evaluate(() => !document.getElementById('exit').hidden));
  const fit = await page.evaluate(() => {
    const t = document.getElementById('exittext'), r = t.getBoundingClientRect();
    return { left: r.left, right: r.right, width: innerWidth, scroll: t.scrollWidth, client: t.clientWidth };
  });
  if (fit.left < 0 || fit.right > fit.width || fit.scroll > fit.client) throw new Error('the exit text is cut: ' + JSON.stringify(fit));
  await readme('#exittext a');
  await page.close();
});

test('the picture fills its room, 4:3: a whole scale where that fills 80%, else a fractional one', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  for (const [w, h] of [[1000, 760], [1400, 1100], [700, 1200], [2000, 900], [360, 640]]) {
    await page.setViewport({ width: w, height: h });
    await sleep(100);
    const got = await page.evaluate(() => {
      const c = document.getElementById('screen').getBoundingClientRect(), s = document.getElementById('stage');
      return { w: c.width, h: c.height, sw: s.clientWidth - 8, sh: s.clientHeight - 8 };
    });
    const k = Math.floor(Math.min(got.sw / 640, got.sh / 480));
    const whole = k >= 1 && (640 * k >= 0.8 * got.sw || 480 * k >= 0.8 * got.sh);
    const want = whole ? { w: 640 * k, h: 480 * k } : got.sw * 3 <= got.sh * 4 ? { w: got.sw, h: got.sw * 3 / 4 } : { w: got.sh * 4 / 3, h: got.sh };
    if (Math.abs(got.w - want.w) > 1 || Math.abs(got.h - want.h) > 1 || Math.abs(got.w * 3 - got.h * 4) > 4)
      throw new Error(`at ${w}x${h}: ${got.w}x${got.h} instead of ${want.w}x${want.h}`);
    if (!whole && got.w < got.sw - 1 && got.h < got.sh - 1) throw new Error(`at ${w}x${h} the picture fills neither side`);
  }
  await page.close();
});

// One request to the server, as a client that takes these encodings.
function get(urlpath, encodings, headers = {}) {
  const http = require('http');
  return new Promise((resolve, reject) => {
    const req = http.get(base + urlpath, { headers: Object.assign({ 'Accept-Encoding': encodings }, headers) }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
  });
}

test('the server hands out the build\'s brotli and gzip copies where they are taken, each file\'s own type', async () => {
  const zlib = require('zlib');
  const cases = [
    ['/quorl.wasm', 'application/wasm'], ['/quorl.js', 'text/javascript'], ['/', 'text/html'],
    ['/manifest.webmanifest', 'application/manifest+json'], ['/sw.js', 'text/javascript'],
  ];
  for (const [urlpath, type] of cases) {
    const original = fs.readFileSync(path.join(site, urlpath === '/' ? 'index.html' : urlpath));
    for (const [offered, want] of [['br', 'br'], ['gzip, deflate', 'gzip'], ['gzip;q=0, br', 'br'],
                                   ['br;q=0, gzip', 'gzip'], ['', undefined], ['identity', undefined]]) {
      const r = await get(urlpath, offered);
      const what = `${urlpath} for "${offered}"`;
      if (r.status !== 200 || !r.headers['content-type'].startsWith(type)) throw new Error(what + ': ' + r.status + ' ' + r.headers['content-type']);
      if (r.headers['content-encoding'] !== want) throw new Error(what + ': encoding ' + r.headers['content-encoding']);
      if (!/accept-encoding/i.test(r.headers.vary || '')) throw new Error(what + ': no Vary');
      const body = want === 'br' ? zlib.brotliDecompressSync(r.body) : want === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
      if (!body.equals(original)) throw new Error(what + ': not the file');
      if (want && r.body.length >= original.length && original.length > 1000) throw new Error(what + ': not smaller');
    }
  }
  // Not modified since: 304; outside the folder and missing: 404.
  const first = await get('/quorl.wasm', 'gzip');
  const again = await get('/quorl.wasm', 'gzip', { 'If-Modified-Since': first.headers['last-modified'] });
  if (again.status !== 304) throw new Error('If-Modified-Since: ' + again.status);
  for (const urlpath of ['/../CMakeLists.txt', '/%2e%2e/%2e%2e/README.md', '/nothing.js'])
    if ((await get(urlpath, 'gzip')).status !== 404) throw new Error(urlpath + ' is served');
});

test('offline: once loaded the page runs with no server; the manifest and its icons make it installable', async () => {
  // A server of its own, stopped after the first load.
  const own = await startserver();
  const url = 'http://127.0.0.1:' + own.port + '/?clock=1234';
  let page = await openpage(url);
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await until('the service worker in charge', () => page.evaluate(() =>
    navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)));
  const manifest = await page.evaluate(() => fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json()));
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === size + 'x' + size && i.type === 'image/png');
    if (!icon) throw new Error('no ' + size + ' px icon in the manifest');
    const png = Buffer.from(await page.evaluate((src) => fetch(src).then((r) => r.arrayBuffer())
      .then((b) => Array.from(new Uint8Array(b))), new URL(icon.src, url).href));
    if (png.readUInt32BE(16) !== size || png.readUInt32BE(20) !== size) throw new Error(icon.src + ' is not ' + size + ' px');
  }
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length) throw new Error('not installable: ' + JSON.stringify(installabilityErrors));
  await cdp.detach();
  await page.close();
  own.process.kill('SIGTERM');
  await new Promise((r) => own.process.once('exit', r));
  // Without the server: the colonies run, the help file reads.
  const before = consoleproblems.length;
  page = await openpage(url + '&keys=' + encodeURIComponent('ENTER'));
  await until('running offline', async () => /cycles\/s/.test(await title(page)));
  const help = await page.evaluate(() => fetch('help.txt').then((r) => r.text()));
  if (!help.includes('ENTER')) throw new Error('help.txt offline: ' + help.slice(0, 80));
  if (consoleproblems.length > before) throw new Error('offline: ' + consoleproblems.slice(before).join('; '));
  await page.close();
});

test('q shows the exit screen in the page; its button starts again; idle on the title page', async () => {
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  await page.keyboard.press('Enter');
  await running(page);
  await page.keyboard.press('q');
  await until('the exit screen', () => page.evaluate(() =>
    !document.getElementById('exit').hidden && document.getElementById('exittext').textContent.trim().length > 0));
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  const want = headless('title', '').screens[0];
  await screen(page, want, 'the title page after starting again');
  await idle('the title page');
  await page.close();
});

(async () => {
  let status = 0;
  try {
    server = await startserver();
    base = 'http://127.0.0.1:' + server.port;
    browser = await puppeteer.launch({
      executablePath: process.env.QUORL_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: (process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []).concat([
        '--mute-audio',
        // Only the page's own renderer: no spare one kept ready, no page kept
        // alive after a navigation, so the idle figures are the page's.
        '--disable-features=BackForwardCache,SpareRendererForSitePerProcess',
      ]),
      userDataDir: path.join(scratch, 'profile'),
    });
    // Each page is a tab of its own; the first, empty one would only add a renderer.
    for (const p of await browser.pages()) await p.close();
    for (const c of cases) {
      if (args.only && !c.name.includes(args.only)) continue;
      const t0 = Date.now();
      try {
        await c.body();
        await closepages();
        console.log(`ok    ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failures.push(c.name);
        await closepages();
        console.log(`FAIL  ${c.name}\n      ${String(e.message || e).replace(/\n/g, '\n      ')}`);
      }
    }
    if (consoleproblems.length) {
      failures.push('console');
      console.log('FAIL  console errors:\n      ' + consoleproblems.join('\n      '));
    }
    status = failures.length ? 1 : 0;
  } catch (e) {
    console.log('FAIL  ' + (e.stack || e));
    status = 1;
  } finally {
    // Stopped by their own handles (the browser's pid, the server's pid).
    if (browser) await browser.close().catch(() => browser.process() && browser.process().kill('SIGKILL'));
    if (server) server.process.kill('SIGTERM');
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  process.exit(status);
})();
