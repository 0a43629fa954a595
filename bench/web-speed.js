// The browser build's speed beside the native program's, measured in one run:
// cycles/s at slowdown 0 in headless Chromium (read from the program's own
// count over a stretch of running) and from quorl-headless over a fixed
// number of cycles; where the browser's time goes (how busy the page's main
// thread is, the rest being the browser's turn once per frame, and the speed
// per busy second); and the size the page downloads, compressed.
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

function native() {
  // The same world as the page's: clock 1234, ENTER, then running.
  const cycles = 3000000;
  const r = spawnSync(headless, ['--clock', '1234', '--keys', 'ENTER wait:' + cycles, '--cycles', String(cycles)],
                      { encoding: 'utf8' });
  const m = / (\d+) cycles in ([\d.]+) s, (\d+) cycles\/s/.exec(r.stderr);
  if (!m) throw new Error('quorl-headless: ' + r.stderr);
  return Number(m[3]);
}

async function browserrun() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve) => {
    let seen = '';
    server.stdout.on('data', (d) => {
      seen += d;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve(Number(m[1]));
    });
  });
  const browser = await puppeteer.launch({
    executablePath: process.env.QUORL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: (process.getuid() === 0 ? ['--no-sandbox'] : []).concat(['--mute-audio']),
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 760 });
    await page.goto(`http://127.0.0.1:${port}/?clock=1234&keys=ENTER`);
    const cycles = () => page.evaluate(() => (window.Module && Module.calledRun ? Module._quorl_cycles() : 0));
    while ((await cycles()) === 0) await sleep(50);
    await sleep(3000);  // the optimizing compile is done
    const metric = async () => {
      const m = await page.metrics();
      return { task: m.TaskDuration };
    };
    const c0 = await cycles(), m0 = await metric(), t0 = Date.now();
    await sleep(seconds * 1000);
    const c1 = await cycles(), m1 = await metric(), t1 = Date.now();
    const wall = (t1 - t0) / 1000;
    return { cps: (c1 - c0) / wall, task: (m1.task - m0.task) / wall,
             title: await page.title() };
  } finally {
    await browser.close();
    server.kill('SIGTERM');
  }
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
  const nat = (before + after) / 2;
  const f = (n) => Math.round(n).toLocaleString('en');
  console.log(`native quorl-headless:   ${f(nat)} cycles/s (before ${f(before)}, after ${f(after)})`);
  console.log(`browser, slowdown 0:     ${f(web.cps)} cycles/s (title "${web.title}")`);
  console.log(`browser / native:        ${(web.cps / nat).toFixed(2)}`);
  // The main thread runs the program except for the browser's turn once a
  // frame; what is left of the gap to native is the wasm code's own speed.
  console.log(`page's main thread:      ${(web.task * 100).toFixed(0)}% busy (the rest: the browser's turn between frames)`);
  console.log(`per busy second:         ${f(web.cps / web.task)} cycles/s (${(web.cps / web.task / nat).toFixed(2)} of native)`);
  let total = { raw: 0, gzip: 0, brotli: 0 };
  for (const name of ['quorl.wasm', 'quorl.js', 'index.html', 'style.css', 'page.js']) {
    const c = compressed(path.join(site, name));
    for (const k in total) total[k] += c[k];
    console.log(`${name.padEnd(24)} ${f(c.raw)} bytes, ${f(c.gzip)} gzip, ${f(c.brotli)} brotli`);
  }
  console.log(`${'the page, in all'.padEnd(24)} ${f(total.raw)} bytes, ${f(total.gzip)} gzip, ${f(total.brotli)} brotli`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
