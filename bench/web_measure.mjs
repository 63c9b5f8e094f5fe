// What the page's probes share: the site served by the README's server (tools/serve_site.py), the
// pages a load is compared with, a load to the first frame (and to the program's own) in a new
// tab, and visits on an emulated network.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

import * as web from '../tests/web/web.mjs';

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');

// Serves `site` with tools/serve_site.py on a free port of 127.0.0.1: {url, close()}.
export async function serveSite(site) {
  const server = spawn('python3', [path.join(ROOT, 'tools', 'serve_site.py'), '--dir', site,
                                   '--port', '0'], {stdio: ['ignore', 'pipe', 'ignore']});
  const line = await new Promise((resolve, reject) => {
    server.once('exit', (code) => reject(new Error(`serve_site.py ended with ${code}`)));
    readline.createInterface({input: server.stdout}).once('line', resolve);
  });
  const url = /(http:\/\/\S+)/.exec(line)?.[1];
  if (!url) throw new Error(`serve_site.py said: ${line}`);
  return {
    url,
    site: true,  // the page's own site: a visit waits for its service worker
    close: () => new Promise((resolve) => {
      server.once('exit', resolve);
      server.kill();
    }),
  };
}

// A page with a 640 x 480 canvas: `head` runs in the head, `body` after the canvas.
export const referencePage = (title, head, body) => `<!doctype html><html><head><meta charset="utf-8">
<link rel="icon" href="data:,"><title>${title}</title>${head}</head>
<body style="margin:0;background:#000"><canvas id="screen" width="640" height="480"></canvas>
${body}</body></html>`;
export const FILL = `const context = document.getElementById('screen').getContext('2d');
context.fillStyle = '#0000aa';
context.fillRect(0, 0, 640, 480);
performance.mark('quardovin-first-frame');
document.body.dataset.shown = 'yes';`;
// The blank page: the canvas drawn once when the page has loaded.
export const BLANK = referencePage('blank', '', `<script>\n${FILL}\n</script>`);

// A folder beside `site` holding `html` as its index.html and copies of `files` of the site.
export function pageFolder(site, name, html, files = []) {
  const dir = fs.mkdtempSync(path.join(site, '..', `${name}-`));
  fs.writeFileSync(path.join(dir, 'index.html'), html);
  for (const file of files) fs.copyFileSync(path.join(site, file), path.join(dir, file));
  return dir;
}

// Milliseconds from the navigation's start to the page's marks once the program listens: the first
// frame (the page's own first drawing into the canvas: since the page shows the program's first
// frame from its own bytes, that one) and the program's own first frame (the same mark where there
// is no other: a page before that frame, the pages compared with).
const marks = (page) => page.evaluate(() => {
  const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
  const first = at('quardovin-first-frame');
  return {first, program: at('quardovin-program-frame') ?? first};
});

// The page's first frame and the program's (marks above), in milliseconds of a load in a new tab.
export async function loadTimes(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(web.VIEWPORT);
  await page.goto(url);
  await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
  const ms = await marks(page);
  await page.close();
  return ms;
}

// DevTools' "Fast 3G": 562.5 ms of latency, 1.44 Mbit/s down, 675 kbit/s up.
export const FAST_3G = {offline: false, latency: 562.5, downloadThroughput: 180000,
                        uploadThroughput: 84375};

// The marks of a load in a new tab on `network` (none: as it comes).
async function networkLoad(browser, served, network) {
  const page = await browser.newPage();
  await page.setViewport(web.VIEWPORT);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  if (network) await session.send('Network.emulateNetworkConditions', network);
  await page.goto(served.url, {timeout: 120000});
  await page.waitForSelector('body[data-shown]', {timeout: 120000});
  const ms = await marks(page);
  // The site's worker active: the next visit is served by it.
  if (served.site)
    await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
        (registration) => Boolean(registration && registration.active)), {timeout: 120000});
  await page.close();
  return ms;
}

// A first visit (a fresh browser: nothing cached, no worker) and a repeat visit after it, in a
// new tab of the same browser, on `network`: the first frame of each, and the program's.
export async function visits(served, network) {
  return web.withBrowser(async (browser) => {
    const first = await networkLoad(browser, served, network);
    const repeat = await networkLoad(browser, served, network);
    return {first: first.first, repeat: repeat.first, firstProgram: first.program,
            repeatProgram: repeat.program};
  });
}
