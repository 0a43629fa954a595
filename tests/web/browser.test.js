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
  // No script at all is given as no --keys: an empty value is refused.
  const script = keys ? ['--keys', keys] : [];
  const r = spawnSync(headlessbin, ['--clock', '1234', ...script, '--text', 'screens.txt', ...extra],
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

function startserver() {
  return new Promise((resolve, reject) => {
    // Port 0: the system picks a free one, which the server prints.
    const p = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                    { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    p.stdout.on('data', (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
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
  // A text screen's cursor blinks for its first 10 s: the third spell comes
  // after that, on a loaded machine too.
  for (let spell = 0; spell < 3 && share >= 0.02; ++spell) {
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
async function openpage(url) {
  const page = await browser.newPage();
  openpages.push(page);
  await page.setViewport({ width: 1000, height: 760 });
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
      // What a page that stays on "Loading" still waits for: the program's
      // memory (its compiling), the storage, and whether a service worker serves it.
      memory: typeof wasmMemory !== 'undefined' && !!wasmMemory, waits: typeof runDependencies !== 'undefined' ? runDependencies : null,
      storage: typeof IDBFS !== 'undefined' && Object.keys(IDBFS.dbs).length > 0,
      worker: !!(navigator.serviceWorker && navigator.serviceWorker.controller) }));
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

// Frames hand the page only the rows that changed; together they must make
// the whole frame buffer (as the program hashes it) once the picture rests.
const wholeframe = (page) => until('the canvas showing the whole frame buffer', () => page.evaluate(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return h === Module._quorl_framehash() >>> 0;
}));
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
  await wholeframe(page);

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

// Pause mode with a click that rewards an ant: the square moved over one
// ant (the first of a few moves, tried in quorl-headless, whose click changes
// the world: a click that hits no ant, or two, changes nothing), each press
// 0.3 s after the last, as presses are accepted; then a right click a
// little way off.
function rewardingscript() {
  const script = (move) => 'ENTER wait:700 SPACE sleep:300 ' + move + ' sleep:300 move:-80,30 click:right ENTER wait:400 W type:pause.wld';
  const world = (name, keys) => fs.readFileSync(path.join(headless(name, keys).dir, 'pause.wld'));
  const none = world('pause-none', script(''));
  const moves = [];
  for (let dy = -160; dy <= 160; dy += 40) for (let dx = -240; dx <= 240; dx += 40) moves.push([dx, dy]);
  moves.sort((a, b) => Math.hypot(...a) - Math.hypot(...b));
  for (const [dx, dy] of moves) {
    const keys = script(`move:${dx * 4},${dy * 4} click:left`);
    if (!world('pause-try', keys).equals(none)) return keys;
  }
  throw new Error('no move of the square in pause mode puts it over an ant');
}

// Scripts that go through pause mode, the mouse, the panel and a changed
// parameter must give the same files in the page as in quorl-headless.
const samescripts = [
  ['panel.wld', 'ENTER wait:300 y n ENTER wait:900 x wait:100 W type:panel.wld'],
  ['params.prm', 'ENTER wait:100 l l T wait:50 w type:params.prm'],
];
test('the same clock and keys give the same files through pause mode, a reward, the mouse and the panel', async () => {
  for (const [name, keys] of [['pause.wld', rewardingscript()], ...samescripts]) {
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

// Each page is a process of its own: its temporary files carry its own id,
// and a save removes the old ones of a page that is gone, never those of a
// page still open, nor young ones.
test('a save removes the old temporary files an earlier page left, not those of a page still open', async () => {
  const other = await openpage(base + '/?clock=1234');
  await until('the other page', () => other.evaluate(() => window.Module && Module.calledRun));
  const page = await openpage(base + '/?clock=1234');
  await until('the program', () => page.evaluate(() => window.Module && Module.calledRun));
  const pids = await Promise.all([page, other].map((p) => p.evaluate(() => Module.quorlPid)));
  if (pids[0] === pids[1] || !pids.every((p) => Number.isInteger(p) && p > 0)) throw new Error('the pages\' ids: ' + pids);
  let gone = 1;
  while (pids.includes(gone)) ++gone;
  const hourago = Date.now() - 3600 * 1000;
  const temps = [[`.quorl-${gone}-earlier0`, hourago, false], [`.quorl-${gone}-youngone`, Date.now(), true],
                 [`.quorl-${pids[1]}-openpage`, hourago, true], [`.quorl-${pids[0]}-thispage`, hourago, true]];
  await page.evaluate((temps) => {
    for (const [name, mtime] of temps) {
      FS.writeFile('/quorl/' + name, 'part of a save');
      FS.utime('/quorl/' + name, mtime, mtime);
    }
  }, temps);
  await page.bringToFront();
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await running(page);
  await typekeys(page, ['W', ...chars('temps.wld'), 'Enter']);
  await untilfile(page, 'temps.wld');
  const left = await page.evaluate(() => FS.readdir('/quorl'));
  for (const [name, , stays] of temps)
    if (left.includes(name) !== stays) throw new Error(name + (stays ? ' was removed' : ' was left') + ': ' + left.join(' '));
  await page.close();
  await other.close();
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
    if (href !== base + '/README.html') throw new Error(selector + ' leads to ' + href + ', not the README');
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

// The README beside the page is README.md as a page of its own, and so is
// each document it leads to, with their pictures: none may lead nowhere.
test('the README and every document it leads to: each link and picture resolves, each #part is there', async () => {
  const page = await openpage(base + '/?clock=1234');
  // Through the page's service worker, as a visitor who has been here before
  // follows them.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await until('the service worker in charge', () => page.evaluate(() => !!navigator.serviceWorker.controller));
  const start = await page.$eval('#keys a.readme', (a) => a.href);
  const ids = new Map(), parts = [], problems = [];
  const queue = [start];
  while (queue.length) {
    const url = queue.shift();
    if (ids.has(url)) continue;
    const response = await page.goto(url);
    const got = await page.evaluate(() => ({
      page: !!document.getElementById('screen'),
      ids: Array.from(document.querySelectorAll('[id]'), (e) => e.id),
      links: Array.from(document.querySelectorAll('a[href]'), (a) => a.href),
      pictures: Array.from(document.querySelectorAll('img'), (i) => ({ src: i.src, shown: i.complete && i.naturalWidth > 0 })),
    }));
    if (!response.ok() || got.page) problems.push(url + ' is not a document (' + response.status() + ')');
    ids.set(url, new Set(got.ids));
    for (const p of got.pictures) if (!p.shown) problems.push(url + ': the picture ' + p.src + ' is not shown');
    for (const link of got.links) {
      const to = new URL(link), file = to.origin + to.pathname;
      if (to.origin !== base) {
        // Another site's address is no path into this one.
        if (!/^https?:$/.test(to.protocol)) problems.push(url + ' leads off the site: ' + link);
        continue;
      }
      if (to.pathname.endsWith('.html')) queue.push(file);
      else if (!(await page.evaluate((u) => fetch(u).then((r) => r.ok), file))) problems.push(url + ' leads nowhere: ' + link);
      if (to.hash && to.pathname.endsWith('.html')) parts.push([url, file, decodeURIComponent(to.hash.slice(1))]);
    }
  }
  for (const [from, file, id] of parts) if (!ids.get(file).has(id)) problems.push(from + ': no #' + id + ' in ' + file);
  const docs = fs.readdirSync(path.join(__dirname, '..', '..', 'docs')).filter((f) => f.endsWith('.md'));
  for (const d of docs) if (!ids.has(base + '/docs/' + d.replace(/\.md$/, '.html'))) problems.push('the README does not lead to docs/' + d);
  if (ids.get(start) && !ids.get(start).has('quorl')) problems.push('README.html is not the README');
  if (problems.length) throw new Error(problems.join('\n'));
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

test('an allocation that fails ends the program with its message on the page, as quorl would; a failed new is told; a bad seam is refused', async () => {
  const cases = [
    ['ant:9', 'Out of memory in allocating space for ant #9.\nProgram needs memory space for 42 ants to run.\n\n'],
    ['ant:42', 'Out of memory in allocating space for ant #42.\nProgram needs memory space for 42 ants to run.\n\n'],
    ['colony:0', 'Out of memory in ant colony allocation.\n\n'],
    ['colony:5', 'Out of memory in ant colony allocation.\n\n'],
    // A failed new, which the program does not handle: stopped, and said so.
    ['newant:9', '', 'QUORL stopped: std::bad_alloc'],
  ];
  for (const [fail, want, said = ''] of cases) {
    const page = await openpage(base + '/?clock=1234&keys=ENTER&allocfail=' + fail);
    await until(fail + ': the exit screen', () => page.evaluate(() => !document.getElementById('exit').hidden));
    const got = await page.evaluate(() => ({
      text: document.getElementById('exittext').textContent, status: document.getElementById('status').textContent,
      picture: document.getElementById('picture').hidden, title: document.title, cycles: Module._quorl_cycles() }));
    if (got.text !== want) throw new Error(`${fail}: the exit screen says ${JSON.stringify(got.text)}`);
    if (got.status !== said || !got.picture || got.title !== 'QUORL' || got.cycles !== 0)
      throw new Error(`${fail}: not a clean end: ${JSON.stringify(got)}`);
    await page.close();
  }
  const page = await openpage(base + '/?clock=1234&allocfail=ant');
  await until('the refusal', async () =>
    (await page.$eval('#status', (e) => e.textContent)) === 'Test settings refused: allocfail= needs colony:NUMBER, ant:NUMBER or newant:NUMBER');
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
