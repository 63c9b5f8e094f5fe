// Offline, links and a failed load: after one visit the service worker keeps the site, so a
// reload with the server gone shows the menu and its cars; a car's link (#car=NAME.<base64url>)
// puts the same 450 bytes into cars in another browser, asking before it replaces one; a
// program that cannot be fetched is said so, with a way to try again.
import assert from 'node:assert/strict';
import {after, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
after(web.closeShared);
const run = (...args) => web.runFrames(options.frames, args);
const OLD = Buffer.from(Array.from({length: 450}, (_, i) => (i * 7 + Math.floor(i / 15)) % 16));

test('with the server gone, a reload after one visit shows the menu and its cars', async () => {
  const site = await web.serve(options.site);
  try {
    await web.withContext(async (browser) => {
      const page = await web.open(browser, site.url);
      await web.addFiles(page, web.scratchFile('KEPT.MAT', OLD));
      // The worker has kept the files once it is active.
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
          (registration) => Boolean(registration && registration.active)), {timeout: web.TIMEOUT});
      await site.close();
      await page.reload();
      await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu offline');
      await page.waitForSelector('body[data-state=running]');
      assert.deepEqual(await web.listedCars(page), ['KEPT.MAT']);
      assert.deepEqual(await web.downloaded(page, 'KEPT.MAT'), OLD);
      await web.keys(page, 'ArrowDown', 'Enter');
      await web.waitForFrame(page, web.expectedCanvas(run('--car', web.scratchFile('KEPT.MAT', OLD),
                                                          'menu', 'Down', 'Return')),
                             'the list with the car, offline');
    });
  } finally {
    await site.close();
  }
});

test('a car\'s link puts its 450 bytes into cars elsewhere, asking before a replace', async () => {
  const site = await web.serve(options.site);
  try {
    let link;
    await web.withContext(async (browser) => {
      const page = await web.open(browser, site.url);
      await web.addFiles(page, web.scratchFile('SHARED.MAT', OLD));
      // What "Copy link" puts on the clipboard, caught at the clipboard.
      await page.evaluate(() => {
        navigator.clipboard.writeText = (text) => { window.copied = text; return Promise.resolve(); };
      });
      await page.click('#cars button[aria-label="Copy a link to SHARED.MAT"]');
      link = await page.waitForFunction(() => window.copied).then((handle) => handle.jsonValue());
    });
    const url = new URL(link);
    assert.equal(url.origin + url.pathname, site.url);
    assert.match(url.hash, /^#car=SHARED\.[A-Za-z0-9_-]{600}$/);
    await web.withContext(async (browser) => {
      const page = await web.open(browser, link);
      await page.waitForSelector('#shared');
      assert.match(await page.$eval('#shared', (offer) => offer.textContent), /^A car from a link: SHARED/);
      assert.deepEqual(await web.offered(page, 'SHARED.MAT'), OLD);
      await web.afterChange(page, () => page.click('#shared button'));  // Put in cars
      assert.deepEqual(await web.listedCars(page), ['SHARED.MAT']);
      assert.deepEqual(await web.downloaded(page, 'SHARED.MAT'), OLD);
      assert.equal(await page.evaluate(() => location.hash), '', 'the link is taken');
      // The same name again, other bytes: asked first, kept when the answer is no.
      const other = Buffer.from(OLD.map((colour) => 15 - colour));
      const asked = web.answerDialogs(page, () => false);
      await page.evaluate((hash) => { location.hash = hash; },
                          `#car=SHARED.${other.toString('base64url')}`);
      await page.waitForSelector('#shared');
      await page.click('#shared button');
      assert.deepEqual(asked, ['Replace the car SHARED.MAT?']);
      assert.deepEqual(await web.downloaded(page, 'SHARED.MAT'), OLD);
      // A link cut short is said so, and offers nothing.
      await page.evaluate(() => { location.hash = '#car=CUT.AAAA'; });
      await web.waitFor(() => page.$eval('#messages', (lines) => lines.textContent.includes('cut short')),
                        'the line about the link');
    });
  } finally {
    await site.close();
  }
});

test('a program that cannot be fetched is said so, and Try again loads it', async () => {
  const site = await web.serve(options.site);
  try {
    await web.withContext(async (browser) => {
      const fine = site.fail('quardovin.wasm');
      const page = await browser.newPage();
      await page.setViewport(web.VIEWPORT);
      await page.goto(site.url);
      await page.waitForSelector('body[data-state=failed]', {timeout: web.TIMEOUT});
      assert.equal(await page.$eval('#failed', (box) => box.hidden), false);
      assert.match(await page.$eval('#failure', (line) => line.textContent),
                   /^The program could not be loaded: the server answered 404 for quardovin\.wasm\./);
      fine();
      await page.click('#retry');
      await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
      await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu after Try again');
    });
  } finally {
    await site.close();
  }
});
