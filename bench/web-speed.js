// The browser build beside the native program, measured in one run:
// cycles/s at slowdown 0 in headless Chromium (read from the program's own
// count over a stretch of running) and from quorl-headless over a fixed
// number of cycles; how busy the page's main thread is; cycles/s in a
// background tab; the CPU the page takes while it waits (title page, pause
// mode); the time to its first frame on loopback, from nothing cached and
// from its service worker; and the size a first visit downloads, compressed.
// Where perf runs, also the processor cycles and instructions per simulated
// cycle of the page's main thread and of quorl-headless.
//
//   node bench/web-speed.js SITE QUORL-HEADLESS [SECONDS]
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const site = path.resolve(process.argv[2] || 'build/web');
const headless = process.argv[3] || 'build/ci/quorl-headless';
const seconds = Number(process.argv[4] || 10);
const puppeteer = require(path.join(site, 'node', 'node_modules', 'puppeteer-core'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Cycles per second of the clock, and per second of CPU time (which a
// machine busy with other work disturbs less).
function native() {
  // The same world as the page's: clock 1234, ENTER, then running.
  const cycles = 3000000;
  const run = ['/usr/bin/time', '-f', 'cpu %U %S', headless, '--clock', '1234', '--keys', 'ENTER wait:' + cycles,
               '--cycles', String(cycles)];
  let r = spawnSync('perf', perfargs.concat(run), { encoding: 'utf8' });
  if (r.error || !/ cycles\/s/.test(r.stderr)) r = spawnSync(run[0], run.slice(1), { encoding: 'utf8' });
  const m = / (\d+) cycles in ([\d.]+) s, (\d+) cycles\/s/.exec(r.stderr);
  const t = /cpu ([\d.]+) ([\d.]+)/.exec(r.stderr);
  if (!m || !t) throw new Error('quorl-headless: ' + r.stderr);
  return { cps: Number(m[3]), cpu: cycles / (Number(t[1]) + Number(t[2])), counts: perfcounts(r.stderr, cycles) };
}

// Where perf can count them, the processor's cycles and instructions per
// simulated cycle: a machine busy with other work changes the instructions
// not at all, and the processor's cycles less than the time.
const perfargs = ['stat', '-x,', '-e', 'cycles,instructions'];
function perfcounts(text, cycles) {
  const count = (event) => {
    const line = text.split('\n').map((l) => l.split(',')).find((f) => f[2] === event || f[2] === event + ':u');
    return line && /^\d+$/.test(line[0]) ? Number(line[0]) / cycles : null;
  };
  const c = count('cycles'), i = count('instructions');
  return c && i ? { cycles: c, instructions: i } : null;
}
// Counts the page's main thread (the renderer's first thread runs the
// program) for the given seconds.
function perfthread(tid, seconds) {
  return new Promise((resolve) => {
    let err = '';
    const p = spawn('perf', perfargs.concat(['-t', String(tid), '--', 'sleep', String(seconds)]),
                    { stdio: ['ignore', 'ignore', 'pipe'] });
    p.on('error', () => resolve(''));
    p.stderr.on('data', (d) => { err += d; });
    p.on('close', () => resolve(err));
  });
}
// The renderer among the browser's processes that is busiest now: the
// page's, running the program.
function renderercpu(rootpid) {
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!/--type=renderer/.test(fs.readFileSync('/proc/' + entry + '/cmdline', 'latin1'))) continue;
      let p = Number(entry);
      while (p > 1 && p !== rootpid) p = Number(fs.readFileSync('/proc/' + p + '/stat', 'latin1').split(') ')[1].split(' ')[1]);
      const fields = fs.readFileSync('/proc/' + entry + '/stat', 'latin1').split(') ')[1].split(' ');
      if (p === rootpid) cpu.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch (e) {}
  }
  return cpu;
}
async function busiestrenderer(rootpid) {
  const before = renderercpu(rootpid);
  await sleep(500);
  let best = 0, most = -1;
  for (const [pid, t] of renderercpu(rootpid)) {
    const used = t - (before.get(pid) || 0);
    if (used > most) {
      most = used;
      best = pid;
    }
  }
  return best;
}

// CPU seconds of the page's renderer and the GPU process that shows its
// frames, among the browser's processes.
function pagecpu(rootpid, kinds = /--type=(renderer|gpu-process)/) {
  const parent = new Map(), cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(entry), Number(fields[1]));
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch (e) {}
  }
  let total = 0;
  for (const [pid, t] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p !== rootpid) continue;
      try {
        if (kinds.test(fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1'))) total += t;
      } catch (e) {}
      break;
    }
  }
  return total;
}
async function idle(browser, ms) {
  // Settled: the optimizing compile done, a text cursor's blinking over.
  await sleep(11000);
  const before = pagecpu(browser.process().pid), t0 = Date.now();
  await sleep(ms);
  return (pagecpu(browser.process().pid) - before) / ((Date.now() - t0) / 1000);
}

async function browserrun() {
  const server = spawn('python3', [path.join(__dirname, '..', 'scripts', 'webserve.py'), site, '0'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve) => {
    let seen = '';
    server.stdout.on('data', (d) => {
      seen += d;
      const m = /127\.0\.0\.1:(\d+)/.exec(seen);
      if (m) resolve(Number(m[1]));
    });
  });
  const browser = await puppeteer.launch({
    executablePath: process.env.QUORL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: (process.getuid() === 0 ? ['--no-sandbox'] : []).concat(['--mute-audio',
      '--disable-features=BackForwardCache,SpareRendererForSitePerProcess']),
  });
  for (const p of await browser.pages()) await p.close();
  const url = `http://127.0.0.1:${port}/?clock=1234`;
  const out = {};
  try {
    // First frames: nothing cached, then from the service worker.
    out.first = [];
    for (let i = 0; i < 3; ++i) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1000, height: 760 });
      await page.goto(url);
      out.first.push(await page.waitForFunction(() => window.quorlFirstFrame).then((h) => h.jsonValue()));
      if (i === 0) await page.evaluate(() => navigator.serviceWorker.ready);
      await page.close();
    }

    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(url);
    const cycles = () => page.evaluate(() => (window.Module && Module.calledRun ? Module._quorl_cycles() : 0));
    await page.waitForFunction(() => window.Module && Module.calledRun);
    out.idletitle = await idle(browser, 5000);
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    while ((await cycles()) === 0) await sleep(50);
    await sleep(3000);  // the optimizing compile is done
    const renderer = () => pagecpu(browser.process().pid, /--type=renderer/);
    const main = await busiestrenderer(browser.process().pid);
    const c0 = await cycles(), m0 = (await page.metrics()).TaskDuration, t0 = Date.now(), r0 = renderer();
    const counted = main ? perfthread(main, seconds) : Promise.resolve('');
    await sleep(seconds * 1000);
    const c1 = await cycles(), m1 = (await page.metrics()).TaskDuration, t1 = Date.now(), r1 = renderer();
    out.counts = perfcounts(await counted, c1 - c0);
    const wall = (t1 - t0) / 1000;
    out.cpu = (c1 - c0) / (r1 - r0);
    out.cps = (c1 - c0) / wall;
    out.task = (m1 - m0) / wall;
    out.title = await page.title();
    // Out of sight, behind another tab.
    const other = await browser.newPage();
    await other.bringToFront();
    const b0 = await cycles(), bt0 = Date.now();
    await sleep(seconds * 1000);
    out.background = ((await cycles()) - b0) / ((Date.now() - bt0) / 1000);
    out.hidden = await page.evaluate(() => document.hidden);
    await other.close();
    await page.bringToFront();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /paused/.test(document.title));
    out.idlepause = await idle(browser, 5000);
  } finally {
    await browser.close();
    server.kill('SIGTERM');
  }
  return out;
}

function compressed(file) {
  const data = fs.readFileSync(file);
  return { raw: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length,
           brotli: zlib.brotliCompressSync(data).length };
}

(async () => {
  const before = native();
  const web = await browserrun();
  const after = native();
  const nat = (before.cps + after.cps) / 2, natcpu = (before.cpu + after.cpu) / 2;
  const f = (n) => Math.round(n).toLocaleString('en');
  const pct = (x) => (x * 100).toFixed(2) + '% of a core';
  console.log(`native quorl-headless:   ${f(nat)} cycles/s (before ${f(before.cps)}, after ${f(after.cps)})`);
  console.log(`browser, slowdown 0:     ${f(web.cps)} cycles/s (title "${web.title}")`);
  console.log(`browser / native:        ${(web.cps / nat).toFixed(2)}`);
  // The main thread runs the program except for the browser's short turns
  // between slices; what is left of the gap to native is the wasm code's own
  // speed.
  console.log(`page's main thread:      ${(web.task * 100).toFixed(0)}% busy (the rest: the browser's turns between slices)`);
  console.log(`per busy second:         ${f(web.cps / web.task)} cycles/s (${(web.cps / web.task / nat).toFixed(2)} of native)`);
  console.log(`per CPU second:          ${f(web.cpu)} cycles in the browser's renderer, ${f(natcpu)} native ` +
              `(${(web.cpu / natcpu).toFixed(2)} of native)`);
  if (web.counts && before.counts && after.counts) {
    const nc = (before.counts.cycles + after.counts.cycles) / 2, ni = (before.counts.instructions + after.counts.instructions) / 2;
    console.log(`per simulated cycle:     ${f(web.counts.cycles)} processor cycles and ${f(web.counts.instructions)} ` +
                `instructions on the page's main thread, ${f(nc)} and ${f(ni)} native ` +
                `(${(nc / web.counts.cycles).toFixed(2)} of native by processor cycles)`);
  }
  console.log(`background tab:          ${f(web.background)} cycles/s (${(web.background / web.cps).toFixed(2)} of in sight` +
              `${web.hidden ? '' : '; the page was not hidden'})`);
  console.log(`idle, title page:        ${pct(web.idletitle)} (the page's renderer and GPU process)`);
  console.log(`idle, pause mode:        ${pct(web.idlepause)}`);
  console.log(`first frame, loopback:   ${web.first[0].toFixed(0)} ms with nothing cached, ` +
              `${web.first.slice(1).map((t) => t.toFixed(0)).join(' and ')} ms from the service worker`);
  let total = { raw: 0, gzip: 0, brotli: 0 };
  // What a first visit downloads: the page and what its service worker
  // fetches as it installs.
  for (const name of ['quorl.wasm', 'quorl.js', 'index.html', 'style.css', 'page.js', 'manifest.webmanifest', 'sw.js',
                      'help.txt', 'icons/quorl.svg']) {
    const c = compressed(path.join(site, name));
    for (const k in total) total[k] += c[k];
    console.log(`${name.padEnd(24)} ${f(c.raw)} bytes, ${f(c.gzip)} gzip, ${f(c.brotli)} brotli`);
  }
  console.log(`${'the page, in all'.padEnd(24)} ${f(total.raw)} bytes, ${f(total.gzip)} gzip, ${f(total.brotli)} brotli`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
