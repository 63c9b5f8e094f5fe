// Helpers for the browser tests: the site served on 127.0.0.1 (port 0, under a sub-path), Debian's
// Chromium or Firefox ESR (--browser firefox) driven headless through puppeteer-core (Firefox over
// WebDriver BiDi), the canvas read back as colour numbers, and the reference frames and car files
// of e2e_frames (the program on the script host).
//
//   const site = await serve(options.site);
//   const browser = await launch();
//   const page = await open(browser, site.url);
//   await waitForFrame(page, reference('first'), 'the menu');
//
// Every wait polls for a condition with a timeout; nothing sleeps for a fixed time.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';
import zlib from 'node:zlib';

import {launchWebKit} from './webdriver.mjs';

const require = createRequire(new URL('../../package.json', import.meta.url));
const puppeteer = (() => {
  try {
    return require('puppeteer-core');
  } catch (error) {
    throw new Error(`puppeteer-core is not installed: run npm ci in the repository (make test ` +
                    `does) (${error.message})`);
  }
})();

export const SCREEN_W = 640, SCREEN_H = 480;
const PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF,
                 0xFFFF55, 0xFFFFFF];
export const TIMEOUT = 20000;
// The page's viewport: the stage beside the panel takes the screen at 2x.
export const VIEWPORT = {width: 1600, height: 1000};

// The editor's screen points a test clicks (as tests/e2e/e2e.py names them).
export const palettePoint = (colour) => [20 * colour + 10, 469];
export const cellPoint = (panel, column, row) =>
    [20 * column - 10 + (panel === 2 ? 339 : 0), 20 * row - 10];
export const MIRROR = [419, 469], COPY_TO_LEFT = [469, 469], COPY_TO_RIGHT = [519, 469],
             RESET = [569, 469], EXIT = [620, 470];

// The browser the tests drive: 'chromium' or 'firefox' (options() sets it from --browser).
export let browserName = 'chromium';
export const inFirefox = () => browserName === 'firefox';
export const inWebKit = () => browserName === 'webkit';
// What WebKit's driver cannot do, for node:test's skip (shown with its reason, tests/README.md):
// the reason in WebKit, false elsewhere.
export const WEBKIT_CANNOT = {
  restart: 'WebKit in automation keeps no profile: no browser restart on the same storage',
  scale: 'WebDriver sets no device pixel ratio',
  keypad: 'WebDriver sends the keypad\'s keys with no Num Lock to say',
  beforePage: 'WebDriver puts no script into a page before the page\'s own',
};
export const notInWebKit = (what) => (inWebKit() ? WEBKIT_CANNOT[what] : false);

// --site (build/web/site), --frames (e2e_frames) and --browser, as CTest hands them.
export function options() {
  const {values} = parseArgs({options: {site: {type: 'string'}, frames: {type: 'string'},
                                        browser: {type: 'string', default: 'chromium'}},
                              strict: false});
  if (!values.site || !values.frames) throw new Error('usage: --site DIR --frames E2E_FRAMES');
  if (!['chromium', 'firefox', 'webkit'].includes(values.browser))
    throw new Error(`--browser chromium, firefox or webkit, not ${values.browser}`);
  browserName = values.browser;
  const site = path.resolve(values.site);
  if (!fs.existsSync(path.join(site, 'index.html')))
    throw new Error(`no site in ${site}: build it with make web (make test does)`);
  return {site, frames: path.resolve(values.frames)};
}

// Serves the site's files under a sub-path, as a static file server does; anything else is 404.
// hold(name) holds the answers for one file back (a slow network) until the function it returns
// is called.
// A page of the site's origin with no program in it, for looking at what the site keeps.
export const PROBE = '.probe.html';
// With {gzip: true} a file's .gz beside it is sent compressed (Content-Encoding) to a browser that
// takes it, as a server that serves precompressed files does.
export async function serve(site, prefix = '/some/sub/path/', {gzip = false} = {}) {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm'};
  const requests = [];
  const held = new Map();  // file name -> a promise resolved when it is let go
  const failing = new Set();  // file names answered 404 for now
  const server = http.createServer(async (request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    requests.push(pathname);
    let name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) : null;
    if (name === '') name = 'index.html';
    if (name === PROBE) {
      response.writeHead(200, {'Content-Type': 'text/html'}).end('<!doctype html><title>probe</title>');
      return;
    }
    const file = name && !name.includes('/') ? path.join(site, name) : null;
    await held.get(name);
    if (failing.has(name)) {
      response.writeHead(404).end();
      return;
    }
    const compressed = gzip && file && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '') &&
                       fs.existsSync(`${file}.gz`);
    fs.readFile(compressed ? `${file}.gz` : file ?? '', (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      // As a static file server answers: the type, the length and the file's time.
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': data.length,
        'Last-Modified': fs.statSync(file).mtime.toUTCString(),
        ...(compressed ? {'Content-Encoding': 'gzip', 'Vary': 'Accept-Encoding'} : {}),
      });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}${prefix}`,
    requests,
    hold(name) {
      let release;
      held.set(name, new Promise((resolve) => { release = resolve; }));
      return () => {
        held.delete(name);
        release();
      };
    },
    // Answers 404 for a file until `fine()` is called.
    fail(name) {
      failing.add(name);
      return () => failing.delete(name);
    },
    // The server gone, as when the network is: no new connection, the open ones cut.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// Chromium (or Firefox ESR) from Debian, headless, on a profile of its own (a fresh one unless
// `profile` names one: the same profile again is a browser restart).
// `extra` goes to puppeteer's launch ({pipe: false}: a DevTools port for other clients).
export async function launch(profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-web-')),
                             extra = {}) {
  let browser;
  if (inWebKit()) {
    browser = await launchWebKit();
  } else if (inFirefox()) {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
      userDataDir: profile,
    });
  } else {
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    if (extra.pipe === false) args.push('--remote-debugging-port=0');
    browser = await puppeteer.launch({executablePath: '/usr/lib/chromium/chromium',
                                      headless: true, args, ignoreDefaultArgs: ['--headless=new'],
                                      ...extra});
  }
  browser.profile = profile;
  return browser;
}

// Closes the browser and, unless it is kept for a restart, removes its profile.
export async function quit(browser, keepProfile = false) {
  await browser.close();
  if (!keepProfile) fs.rmSync(browser.profile, {recursive: true, force: true});
}

// A new tab on the page, its first frame shown. Errors of the page fail the test.
export async function open(browser, url, viewport = VIEWPORT) {
  const page = await browser.newPage();
  page.errors = [];
  if (!inWebKit()) {  // WebDriver has no events: the adapter gathers the page's errors itself
    page.on('pageerror', (error) => page.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') page.errors.push(message.text());
    });
  }
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForSelector('body[data-shown]', {timeout: TIMEOUT});
  return page;
}

// Closes a tab as a person does: its pagehide runs (Firefox over BiDi skips the page's unload
// handlers unless asked to run them).
export async function closeTab(page) {
  await page.close({runBeforeUnload: true});
  if (!page.isClosed()) await waitFor(() => page.isClosed(), 'the tab closed');
}

// The canvas as colour numbers, one byte a logical pixel (255 for a colour off the palette),
// worked out in the page: a quarter of the bytes to carry back at every look.
export async function canvasColours(page) {
  const colours = await page.$eval('#screen', (canvas, palette) => {
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map(palette.map((rgb, i) => [rgb, i]));
    const out = new Uint8Array(data.length / 4);
    for (let i = 0; i < out.length; ++i)
      out[i] = index.get(data[4 * i] << 16 | data[4 * i + 1] << 8 | data[4 * i + 2]) ?? 255;
    let text = '';
    for (let i = 0; i < out.length; i += 8192) text += String.fromCharCode(...out.subarray(i, i + 8192));
    return btoa(text);
  }, PALETTE);
  return Buffer.from(colours, 'base64');
}

// Each file of a site, once: {name: {raw, gzip (level 9), served}}, served as tools/serve_site.py
// sends it to a browser that takes brotli (its .br copy). Not counted: the compressed copies
// themselves and the source maps, which only a browser's developer tools fetch.
export function siteSizes(site) {
  const files = {};
  for (const name of fs.readdirSync(site)) {
    if (/\.(gz|br|map)$/.test(name)) continue;
    const data = fs.readFileSync(path.join(site, name));
    const copy = path.join(site, `${name}.br`);
    files[name] = {raw: data.length, gzip: zlib.gzipSync(data, {level: 9}).length,
                   served: fs.existsSync(copy) ? fs.statSync(copy).size : data.length};
  }
  return files;
}

// Runs e2e_frames in a scratch folder with these arguments; its standard output.
export function runFrames(frames, args) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-ref-'));
  try {
    return execFileSync(frames, args.map(String), {cwd: folder, maxBuffer: 1 << 24});
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The 640 x 480 canvas the page must show for a reference frame: a text frame (640 x 400) is
// stretched to the 4:3 picture as the window stretches it, each canvas row the source row under it.
export function expectedCanvas(frame) {
  const header = frame.subarray(0, frame.indexOf(10)).toString();
  const [, width, height] = header.split(' ').map(Number);
  const image = frame.subarray(header.length + 1);
  if (width !== SCREEN_W || image.length !== width * height) throw new Error(`frame ${header}`);
  const out = Buffer.alloc(SCREEN_W * SCREEN_H);
  for (let y = 0; y < SCREEN_H; ++y) {
    const sy = Math.floor(y * height / SCREEN_H);
    image.copy(out, y * SCREEN_W, sy * width, (sy + 1) * width);
  }
  return out;
}

// Where a canvas difference starts, for a failure message; null when there is none.
function mismatch(want, got) {
  let count = 0, first = -1;
  for (let i = 0; i < want.length; ++i) {
    if (want[i] !== got[i]) {
      ++count;
      if (first < 0) first = i;
    }
  }
  if (count === 0) return null;
  return `${count} pixels differ; first at (${first % SCREEN_W}, ${Math.floor(first / SCREEN_W)}): ` +
         `want colour ${want[first]}, got ${got[first]}`;
}

// Polls until `condition` gives a true value, which it returns; fails after the timeout with
// the last `describe()` of what it saw.
export async function waitFor(condition, what, describe = () => '', timeout = TIMEOUT) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const result = await condition();
    if (result) return result;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} ${await describe()}`);
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
}

// Waits until the canvas shows `want` (colour numbers of the 640 x 480 screen) exactly.
export async function waitForFrame(page, want, what) {
  let last = null;
  await waitFor(async () => !mismatch(want, last = await canvasColours(page)), what,
                () => `: ${mismatch(want, last)}`);
}

// Input that lands on whole CSS pixels (DevTools' touch points, the DOM's mouse events as
// emscripten reads them), which at a fractional scale are not on every pixel of the screen: the
// CSS point nearest a logical point and the logical point it lands on (within a pixel of it, so
// in the same cell or button).
export async function reach(page, x, y) {
  const r = await page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return {left: box.left, top: box.top, width: box.width, height: box.height};
  });
  const css = [Math.round(r.left + (x + 0.5) * r.width / SCREEN_W),
               Math.round(r.top + (y + 0.5) * r.height / SCREEN_H)];
  const logical = [Math.floor((css[0] - r.left) * SCREEN_W / r.width),
                   Math.floor((css[1] - r.top) * SCREEN_H / r.height)];
  if (Math.abs(logical[0] - x) > 1 || Math.abs(logical[1] - y) > 1)
    throw new Error(`${x},${y} lands on ${logical}`);
  return {css, logical};
}

// The CSS point of the page that shows logical point (x, y), in the middle of its block.
export async function pagePoint(page, x, y) {
  const box = await page.$eval('#screen', (canvas) => {
    const r = canvas.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  });
  return [box[0] + (x + 0.5) * box[2] / SCREEN_W, box[1] + (y + 0.5) * box[3] / SCREEN_H];
}

export async function move(page, x, y) {
  await page.mouse.move(...await pagePoint(page, x, y));
}

// Clicks at logical points in turn, the pointer moved to each first, as e2e_frames clicks.
export async function click(page, ...points) {
  for (const [x, y] of points) {
    await move(page, x, y);
    await page.mouse.down();
    await page.mouse.up();
  }
}

// Presses named keys (puppeteer's names: 'Enter', 'ArrowDown') in turn.
export async function keys(page, ...names) {
  for (const name of names) await page.keyboard.press(name);
}

// Presses a digit key of the keypad with Num Lock on: its key types the digit. (Puppeteer's
// keyboard over DevTools sends the keypad's keys as with Num Lock off, End for 1; over BiDi
// Firefox makes them with Num Lock on.)
export async function keypad(page, digit) {
  if (inFirefox()) {
    await page.keyboard.press(`Numpad${digit}`);
    return;
  }
  const session = await page.createCDPSession();
  const key = {key: String(digit), code: `Numpad${digit}`, windowsVirtualKeyCode: 96 + digit,
               location: 3};
  await session.send('Input.dispatchKeyEvent', {type: 'keyDown', text: String(digit), ...key});
  await session.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key});
  await session.detach();
}

// The car files the panel lists ("NAME.MAT"), in its order.
export async function listedCars(page) {
  return page.$$eval('#cars a[download]', (links) => links.map((link) => link.download));
}

// The bytes a car's download link gives.
export async function downloaded(page, dosName) {
  const data = await page.$eval(`#cars a[download="${dosName}"]`, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  });
  return Buffer.from(data, 'base64');
}

// The bytes an offer's download link gives (a kept drawing, a shared car).
export async function offered(page, dosName) {
  const data = await page.$eval(`.offer a[download="${dosName}"]`, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return btoa(String.fromCharCode(...bytes));
  });
  return Buffer.from(data, 'base64');
}

// Waits for the program's end with its cars stored, and the panel shown after it.
export async function waitForEnd(page) {
  await page.waitForSelector('body[data-state=ended]', {timeout: TIMEOUT});
}

// Scratch folders of this run, removed when it ends.
const scratchFolders = [];
process.on('exit', () => {
  for (const folder of scratchFolders) fs.rmSync(folder, {recursive: true, force: true});
});

// Writes a file of these bytes into a scratch folder under `name`; its path.
export function scratchFile(name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-file-'));
  scratchFolders.push(folder);
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// Every record of an IndexedDB store of the page's origin: [{key, value}], the value's byte arrays
// as base64 (they cross to node as text); [] when there is no such store.
function records(page, database, store) {
  return page.evaluate((database, store) => new Promise((resolve, reject) => {
    const request = indexedDB.open(database);
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(store)) {
        db.close();
        resolve([]);
        return;
      }
      const entries = [];
      const cursor = db.transaction(store).objectStore(store).openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          db.close();
          resolve(entries);
          return;
        }
        const value = {};
        for (const [field, data] of Object.entries(at.value ?? {}))
          value[field] = data instanceof Uint8Array ? btoa(String.fromCharCode(...data)) : data;
        entries.push({key: at.key, value});
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  }), database, store);
}

// The files IndexedDB holds for the page (the folder's store): path -> bytes, folders left out.
export async function storedFiles(page) {
  const files = (await records(page, '/quardovin', 'FILE_DATA')).filter(({value}) => value.contents);
  return new Map(files.map(({key, value}) => [key, Buffer.from(value.contents, 'base64')]));
}

// The keys of the stash in localStorage (a tab's unstored cars each): [] when it holds nothing.
export async function stashed(page) {
  return page.evaluate(() => Object.keys(localStorage).filter(
      (key) => key === 'quardovin.unsaved' || key.startsWith('quardovin.unsaved.')));
}

// Stores files in IndexedDB as the page stores them ({path: bytes}, paths under /quardovin), from
// a page of the site's origin (a probe) before the page opens.
export async function storeFiles(page, files) {
  const encoded = Object.fromEntries(Object.entries(files).map(([key, bytes]) => [key, bytes.toString('base64')]));
  await page.evaluate((files) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/quardovin', 21);
    request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA')
                                       .createIndex('timestamp', 'timestamp', {unique: false});
    request.onsuccess = () => {
      const transaction = request.result.transaction('FILE_DATA', 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      store.put({timestamp: new Date(), mode: 0o40777}, '/quardovin/cars');
      for (const [key, text] of Object.entries(files)) {
        store.put({timestamp: new Date(), mode: 0o100644,
                   contents: Uint8Array.from(atob(text), (c) => c.charCodeAt(0))}, key);
      }
      transaction.oncomplete = () => {
        request.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
    request.onerror = () => reject(request.error);
  }), encoded);
}

// The journal's drawings, as the page keeps them: [{key, name, bytes (base64)}].
export async function journalEntries(page) {
  return (await records(page, 'quardovin-drawings', 'drawings'))
      .map(({value}) => ({key: value.key, name: value.name, bytes: value.bytes}));
}

// Answers the page's confirmation questions: each one is recorded and accepted or dismissed
// as `answer()` says at the time.
export function answerDialogs(page, answer) {
  const asked = [];
  if (inWebKit()) {  // WebDriver answers them between commands
    page.answer = answer;
    page.asked = asked;
    return asked;
  }
  page.on('dialog', async (dialog) => {
    asked.push(dialog.message());
    if (answer(dialog.message())) await dialog.accept();
    else await dialog.dismiss();
  });
  return asked;
}

// Types a car's name at the menu's prompt, then Return, and waits for the editor.
export async function nameCar(page, name) {
  await page.keyboard.type(name);
  await keys(page, 'Enter');
  await waitFor(async () => (await page.$eval('#screen', (canvas) => canvas.style.cursor)) === 'none',
                'the editor');
}

// The clicks as e2e_frames takes them: "x,y" each.
export const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);

// A pointer's place and clicks that paint both pictures in two colours.
export const PAINTING = {pointer: [300, 420],
                         clicks: [palettePoint(10), cellPoint(1, 7, 7), cellPoint(2, 2, 14),
                                  palettePoint(5), cellPoint(1, 15, 1)]};

// A new car named `name` made in the menu and painted as `painting` says, its frame shown equal
// to e2e_frames' (`frames`, the program). The arguments that give e2e_frames the same car.
export async function paintNewCar(page, frames, name, {pointer, clicks} = PAINTING) {
  await newCar(page, name);
  await move(page, ...pointer);
  await click(page, ...clicks);
  const args = ['editor', name, ...pointer, ...points(clicks)];
  await waitForFrame(page, expectedCanvas(runFrames(frames, args)), 'the editor after the clicks');
  return args;
}

// Names a new car in the menu (Return, the name, Return) and waits for the editor.
export async function newCar(page, name) {
  await keys(page, 'Enter');
  await nameCar(page, name);
}

// Runs `body` with a browser of its own, which is closed (and its profile removed) however the
// body ends.
export async function withBrowser(body, profile = undefined, extra = {}) {
  const browser = await launch(profile, extra);
  try {
    return await body(browser);
  } finally {
    await quit(browser, profile !== undefined);
  }
}

// One browser a test file shares (closeShared() in its after hook ends it), launched when first
// asked for.
let shared = null;
export async function closeShared() {
  if (shared) await quit(await shared);
  shared = null;
}

// The site a test file tests, served for the whole file: `site()` is the server once its
// before hook has run; its after hook ends the file's shared browser and the server.
export function serveForFile(siteFolder, hooks) {
  let server = null;
  hooks.before(async () => {
    server = await serve(siteFolder);
  });
  hooks.after(async () => {
    await closeShared();
    await server.close();
  });
  return () => server;
}

// Runs `body` with a browser context of its own in the file's shared browser: its own storage,
// service workers and tabs, as a fresh profile has them, without a browser's start each time.
// (A restart or a killed browser needs withBrowser and a profile.)
export async function withContext(body) {
  if (!shared) shared = launch();
  const context = await (await shared).createBrowserContext();
  try {
    return await body(context);
  } finally {
    await context.close();
  }
}

// Does `action` and waits until the page has stored the change it makes to the cars (or found
// none to store) and shown the panel again.
export async function afterChange(page, action) {
  const count = () => Number(document.body.dataset.changes ?? 0);
  const before = await page.evaluate(count);
  await action();
  await page.waitForFunction((n) => Number(document.body.dataset.changes ?? 0) > n,
                             {timeout: TIMEOUT}, before);
}

// Adds files through the panel's "Add car files…"; the panel's lines about them.
export async function addFiles(page, ...files) {
  await afterChange(page, async () => (await page.$('#add')).uploadFile(...files));
  return page.$$eval('#messages p', (items) =>
      items.map((item) => ({text: item.textContent, refused: item.classList.contains('refused')})));
}
