// The page's probes in Debian's headless Chromium (puppeteer-core), each beside a blank page with a
// canvas measured in the same run: page load to the first frame and to the program's own (and on
// an emulated Fast 3G network, a first visit and a repeat visit with the service worker), click to the canvas showing
// the painted cell, idle CPU of all the browser's processes, and the site's size raw, gzipped and
// as the README's server (tools/serve_site.py, which serves the site here) sends it.
//   node bench/web_probe.mjs --site build/web/site --runs 5 --seconds 10 --clicks 10 --out web.json
import fs from 'node:fs';
import path from 'node:path';
import {parseArgs} from 'node:util';

import * as web from '../tests/web/web.mjs';
import * as m from './web_measure.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}, runs: {type: 'string', default: '5'},
                                      seconds: {type: 'string', default: '10'},
                                      clicks: {type: 'string', default: '10'},
                                      out: {type: 'string'}}});
const site = path.resolve(values.site);
const runs = Number(values.runs), seconds = Number(values.seconds), clicks = Number(values.clicks);

// Two pages that do one part of the page's start each and then the blank page's fill: what the
// program's first frame cannot come before. The code: quardovin.js run and quardovin.wasm compiled
// as index.html does it. The cars: their IndexedDB database opened and read, as at every start.
const CODE = m.referencePage('code', `<script>
const compiled = WebAssembly.compileStreaming(fetch('quardovin.wasm'));
</script>`, `<script src="quardovin.js"></script><script>
compiled.then(() => {
${m.FILL}
});
</script>`);
const CARS = m.referencePage('cars', `<script>
const records = new Promise((resolve, reject) => {
  const request = indexedDB.open('/quardovin', 21);
  request.onupgradeneeded = () =>
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  request.onsuccess = () => {
    const all = request.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAll();
    all.onsuccess = () => resolve(all.result);
  };
  request.onerror = () => reject(request.error);
});
</script>`, `<script>
records.then(() => {
${m.FILL}
});
</script>`);
const blankDir = m.pageFolder(site, 'blank', m.BLANK);
const codeDir = m.pageFolder(site, 'code', CODE, ['quardovin.js', 'quardovin.wasm']);
const carsDir = m.pageFolder(site, 'cars', CARS);

// CPU time in nanoseconds (the scheduler's, of every thread) of a process and all its
// descendants. The clock ticks of /proc/PID/stat count 10 ms each: too coarse for 10 s at these
// shares, where one tick a second is 0.1 %.
function treeNanoseconds(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (e) { /* gone */ }
  }
  const ownNanoseconds = (p) => {
    let sum = 0;
    try {
      for (const thread of fs.readdirSync(`/proc/${p}/task`))
        sum += Number(fs.readFileSync(`/proc/${p}/task/${thread}/schedstat`, 'utf8').split(' ')[0]);
    } catch (e) { /* gone */ }
    return sum;
  };
  let total = 0;
  const visit = (p) => {
    total += ownNanoseconds(p);
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return total;
}

// Share of one core all the browser's processes used while the page sat idle for `seconds`.
async function idleShare(browser) {
  // The page's start-up settles first (the browser's own work after a launch or a load).
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const pid = browser.process().pid;
  const before = treeNanoseconds(pid), start = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = treeNanoseconds(pid), elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  return (after - before) / 1e9 / elapsed;
}

// For each click on a cell: milliseconds from the press's event to the canvas drawn with the new
// cell, and to the next animation frame after that (the frame that shows it).
async function clickTimes(page) {
  await page.evaluate(() => {
    window.probe = {armed: false, pressed: 0, drawn: [], shown: []};
    // The window's capture listener hears the press before the program's own listener runs it.
    window.addEventListener('mousedown', (event) => {
      if (window.probe.armed) window.probe.pressed = event.timeStamp;
      window.probe.armed = false;
    }, true);
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(...args) {
      put.apply(this, args);
      const probe = window.probe;
      if (probe.pressed) {
        const pressed = probe.pressed;
        probe.pressed = 0;
        probe.drawn.push(performance.now() - pressed);
        requestAnimationFrame(() => probe.shown.push(performance.now() - pressed));
      }
    };
  });
  for (let i = 0; i < clicks; ++i) {
    await web.click(page, web.palettePoint(1 + (i % 15)));
    const count = i + 1;
    await page.evaluate(() => { window.probe.armed = true; });
    await web.click(page, web.cellPoint(1, 1 + (i % 15), 1 + Math.floor(i / 15) % 15));
    await page.waitForFunction((n) => window.probe.shown.length >= n, {timeout: web.TIMEOUT}, count);
  }
  return page.evaluate(() => ({drawn: window.probe.drawn, shown: window.probe.shown}));
}

const result = {runs: [], site: web.siteSizes(site), seconds, clicks, chromium: ''};
const server = await m.serveSite(site);
const blank = await web.serve(blankDir, '/blank/');
const code = await web.serve(codeDir, '/code/');
const cars = await web.serve(carsDir, '/cars/');
try {
  for (let run = 0; run < runs; ++run) {
    const sample = {};
    // Load: pages by turns in one browser, three loads each after one warm-up of each. The code
    // and the cars pages have a browser of their own (with the blank page again), so that what
    // they leave running (the wasm's optimising compile) falls on none of the program's loads.
    // The program's own first frame beside the page's (`${key}Program`).
    const loads = (pages) => web.withBrowser(async (browser) => {
      result.chromium = await browser.version();
      for (const page of Object.values(pages)) await m.loadTimes(browser, page.url);
      for (const key of Object.keys(pages)) sample[key] = [];
      sample.loadPageProgram = sample.loadPageProgram ?? [];
      for (let i = 0; i < 3; ++i) {
        for (const [key, page] of Object.entries(pages)) {
          const {first, program} = await m.loadTimes(browser, page.url);
          sample[key].push(first);
          if (key === 'loadPage') sample.loadPageProgram.push(program);
        }
      }
    });
    await loads({loadBlank: blank, loadPage: server});
    await loads({partsBlank: blank, loadCode: code, loadCars: cars});
    // Visits on a network: each page's first and repeat visit, by turns.
    for (const [name, network] of [['Fast3g', m.FAST_3G], ['Local', null]]) {
      for (const who of ['Page', 'Blank'])
        sample[`visit${name}${who}`] = {first: [], repeat: [], firstProgram: [], repeatProgram: []};
      for (let i = 0; i < 2; ++i) {
        for (const [who, served] of [['Blank', blank], ['Page', server]]) {
          const visit = await m.visits(served, network);
          for (const [key, ms] of Object.entries(visit)) sample[`visit${name}${who}`][key].push(ms);
        }
      }
    }
    await web.withBrowser(async (browser) => {
      const page = await web.open(browser, blank.url);
      sample.idleBlank = await idleShare(browser);
      await page.close();
    });
    await web.withBrowser(async (browser) => {
      const page = await web.open(browser, server.url);
      await page.waitForSelector('body[data-state=running]');
      sample.idleMenu = await idleShare(browser);
      await web.newCar(page, 'bench');
      await web.move(page, 320, 400);
      sample.idleEditor = await idleShare(browser);
      sample.click = await clickTimes(page);
      await page.close();
    });
    result.runs.push(sample);
    console.log(`web probe run ${run + 1} of ${runs} done`);
  }
} finally {
  for (const served of [server, blank, code, cars]) await served.close();
  for (const dir of [blankDir, codeDir, carsDir]) fs.rmSync(dir, {recursive: true, force: true});
}
fs.writeFileSync(values.out, JSON.stringify(result, null, 1));
