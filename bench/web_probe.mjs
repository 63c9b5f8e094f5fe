// The page's probes in Debian's headless Chromium (puppeteer-core), each beside a blank page with a
// canvas measured in the same run: page load to the first frame (and on an emulated Fast 3G
// network, a first visit and a repeat visit with the service worker), click to the canvas showing
// the painted cell, idle CPU of all the browser's processes, and the site's size raw and gzipped.
//   node bench/web_probe.mjs --site build/web/site --runs 5 --seconds 10 --clicks 10 --out web.json
import fs from 'node:fs';
import path from 'node:path';
import {parseArgs} from 'node:util';
import zlib from 'node:zlib';

import * as web from '../tests/web/web.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}, runs: {type: 'string', default: '5'},
                                      seconds: {type: 'string', default: '10'},
                                      clicks: {type: 'string', default: '10'},
                                      out: {type: 'string'}}});
const site = path.resolve(values.site);
const runs = Number(values.runs), seconds = Number(values.seconds), clicks = Number(values.clicks);

// The pages compared with, each a canvas of the same size: `head` runs in the head, `body`
// after the canvas.
const referencePage = (title, head, body) => `<!doctype html><html><head><meta charset="utf-8">
<link rel="icon" href="data:,"><title>${title}</title>${head}</head>
<body style="margin:0;background:#000"><canvas id="screen" width="640" height="480"></canvas>
${body}</body></html>`;
const FILL = `const context = document.getElementById('screen').getContext('2d');
context.fillStyle = '#0000aa';
context.fillRect(0, 0, 640, 480);
performance.mark('quardovin-first-frame');
document.body.dataset.shown = 'yes';`;
// The blank page: the canvas drawn once when the page has loaded.
const BLANK = referencePage('blank', '', `<script>\n${FILL}\n</script>`);
// Two pages that do one part of the page's start each and then the blank page's fill: what the
// program's first frame cannot come before. The code: quardovin.js run and quardovin.wasm compiled
// as index.html does it. The cars: their IndexedDB database opened and read, as at every start.
const CODE = referencePage('code', `<script>
const compiled = WebAssembly.compileStreaming(fetch('quardovin.wasm'));
</script>`, `<script src="quardovin.js"></script><script>
compiled.then(() => {
${FILL}
});
</script>`);
const CARS = referencePage('cars', `<script>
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
${FILL}
});
</script>`);
function pageFolder(name, html, files = []) {
  const dir = fs.mkdtempSync(path.join(site, '..', `${name}-`));
  fs.writeFileSync(path.join(dir, 'index.html'), html);
  for (const file of files) fs.copyFileSync(path.join(site, file), path.join(dir, file));
  return dir;
}
const blankDir = pageFolder('blank', BLANK);
const codeDir = pageFolder('code', CODE, ['quardovin.js', 'quardovin.wasm']);
const carsDir = pageFolder('cars', CARS);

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

// Milliseconds from the navigation's start to the page's first frame.
async function loadTime(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(web.VIEWPORT);
  await page.goto(url);
  await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
  const ms = await page.evaluate(() => performance.getEntriesByName('quardovin-first-frame')[0].startTime);
  await page.close();
  return ms;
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

// DevTools' "Fast 3G": 562.5 ms of latency, 1.44 Mbit/s down, 675 kbit/s up.
const FAST_3G = {offline: false, latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375};
// Milliseconds to the first frame of a load in a new tab on `network` (none: as it comes).
async function networkLoad(browser, url, network) {
  const page = await browser.newPage();
  await page.setViewport(web.VIEWPORT);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  if (network) await session.send('Network.emulateNetworkConditions', network);
  await page.goto(url, {timeout: 120000});
  await page.waitForSelector('body[data-shown]', {timeout: 120000});
  const ms = await page.evaluate(() => performance.getEntriesByName('quardovin-first-frame')[0].startTime);
  // The site's worker active: the next visit is served by it.
  if (url.includes('/site/'))
    await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
        (registration) => Boolean(registration && registration.active)), {timeout: 120000});
  await page.close();
  return ms;
}
// A first visit (a fresh browser: nothing cached, no worker) and a repeat visit after it, in a
// new tab of the same browser, on `network`.
async function visits(url, network) {
  return web.withBrowser(async (browser) => {
    const first = await networkLoad(browser, url, network);
    return {first, repeat: await networkLoad(browser, url, network)};
  });
}

function siteSize() {
  const files = {};
  for (const name of fs.readdirSync(site)) {
    if (name.endsWith('.gz')) continue;  // the precompressed copies
    const data = fs.readFileSync(path.join(site, name));
    files[name] = {raw: data.length, gzip: zlib.gzipSync(data, {level: 9}).length};
  }
  return files;
}

const result = {runs: [], site: siteSize(), seconds, clicks, chromium: ''};
const server = await web.serve(site, '/site/', {gzip: true});
const blank = await web.serve(blankDir, '/blank/');
const code = await web.serve(codeDir, '/code/');
const cars = await web.serve(carsDir, '/cars/');
try {
  for (let run = 0; run < runs; ++run) {
    const sample = {};
    // Load: pages by turns in one browser, three loads each after one warm-up of each. The code
    // and the cars pages have a browser of their own (with the blank page again), so that what
    // they leave running (the wasm's optimising compile) falls on none of the program's loads.
    const loads = (pages) => web.withBrowser(async (browser) => {
      result.chromium = await browser.version();
      for (const page of Object.values(pages)) await loadTime(browser, page.url);
      for (const key of Object.keys(pages)) sample[key] = [];
      for (let i = 0; i < 3; ++i)
        for (const [key, page] of Object.entries(pages)) sample[key].push(await loadTime(browser, page.url));
    });
    await loads({loadBlank: blank, loadPage: server});
    await loads({partsBlank: blank, loadCode: code, loadCars: cars});
    // Visits on a network: each page's first and repeat visit, by turns.
    for (const [name, network] of [['Fast3g', FAST_3G], ['Local', null]]) {
      for (const key of ['first', 'repeat']) {
        sample[`visit${name}Page`] = sample[`visit${name}Page`] ?? {first: [], repeat: []};
        sample[`visit${name}Blank`] = sample[`visit${name}Blank`] ?? {first: [], repeat: []};
      }
      for (let i = 0; i < 2; ++i) {
        for (const [who, served] of [['Blank', blank], ['Page', server]]) {
          const visit = await visits(served.url, network);
          sample[`visit${name}${who}`].first.push(visit.first);
          sample[`visit${name}${who}`].repeat.push(visit.repeat);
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
