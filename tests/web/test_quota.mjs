// Full storage, in Chromium only (the quota is imposed through DevTools' Storage domain, which
// only Chromium has): EXIT ends as the desktop ends on a failed save, with the run-time error's
// report and the drawing kept and offered for download, never a hang; and the next load, with a
// closed tab's car to store, is the menu with the car, not a black page.
// Browsers: chromium
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
const CLICKS = [web.palettePoint(2), web.cellPoint(1, 4, 4), web.cellPoint(2, 12, 13)];

const site = web.serveForFile(options.site, {before, after});

// Fills the site's storage (a quota of one byte through DevTools), in force once a write of the
// page's own is refused (this Chromium takes the override only when it is asked again).
function fillStorage(session, page) {
  return web.waitFor(() => session.send('Storage.overrideQuotaForOrigin',
                                        {origin: new URL(site().url).origin, quotaSize: 1})
                         .then(() => page.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open('quota-probe');
    request.onupgradeneeded = () => request.result.createObjectStore('s');
    request.onerror = () => resolve(true);
    request.onsuccess = () => {
      const transaction = request.result.transaction('s', 'readwrite');
      transaction.objectStore('s').put(new Uint8Array(450), Math.random());
      transaction.oncomplete = () => { request.result.close(); resolve(false); };
      transaction.onabort = () => { request.result.close(); resolve(true); };
    };
  }))), 'the quota in force');
}

test('storage full: EXIT reports the failed save and offers the drawing; the next load is the menu',
     async () => {
       await web.withBrowser(async (browser) => {
         const page = await web.open(browser, site().url);
         await page.waitForSelector('body[data-state=running]');
         const session = await page.createCDPSession();
         await fillStorage(session, page);
         await web.newCar(page, 'full');
         await web.click(page, ...CLICKS);
         await web.click(page, web.EXIT);
         await web.waitForEnd(page);
         assert.match(await page.$eval('#ending', (ending) => ending.textContent),
                      /^The program has ended with an error \(exit code [1-9][0-9]*\)\.$/);
         // The report as the program gives it; the rescue's line says what the user can do, not
         // where the page's memory keeps a file that goes with it.
         const report = await page.$eval('#report', (report) => report.textContent);
         assert.match(report, /^Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n/);
         assert.match(report, /\nquardovin: the drawing is kept: Download it from the panel\.\n$/);
         assert.doesNotMatch(report, /web_user|rescue/);
         assert.match(await page.$eval('.offer', (offer) => offer.textContent), /^Kept drawing FULL, /);
         assert.deepEqual(await web.offered(page, 'FULL.MAT'),
                          run('--saved', 'editor', 'full', ...CLICKS[0], ...points(CLICKS)));
         assert.deepEqual(await web.listedCars(page), []);
         // Put in cars while the storage is still full: it waits, said so, and the offer stays.
         await web.afterChange(page, () => page.click('.offer button'));
         const waits = await page.$$eval('#messages p', (items) => items.map((item) => item.textContent));
         assert.ok(waits.some((line) => line.startsWith('FULL.MAT waits to be stored')), waits.join(' / '));
         assert.ok(!waits.some((line) => line.includes('added')), waits.join(' / '));
         assert.match(await page.$eval('.offer', (offer) => offer.textContent), /^Kept drawing FULL, /);
         // The next load, with a car a closed tab of an older page left in the stash to store:
         // the menu, the car listed beside those stored, the line saying the storage is full, and
         // the car still in the stash.
         const stash = {'cars/SHUT.mat': Buffer.alloc(450, 5).toString('base64')};
         await page.evaluate((value) => localStorage.setItem('quardovin.unsaved', value),
                             JSON.stringify(stash));
         await page.reload();
         await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu');
         await page.waitForSelector('body[data-state=running]');
         assert.deepEqual(await web.listedCars(page), ['FULL.MAT', 'SHUT.MAT']);
         assert.match(await page.$eval('#messages', (lines) => lines.textContent), /storage for this site is full/);
         assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('quardovin.unsaved'))),
                          stash);
         // Room again: the next store takes in what waited, and says so.
         await session.send('Storage.overrideQuotaForOrigin', {origin: new URL(site().url).origin});
         await web.addFiles(page, web.scratchFile('MORE.MAT', Buffer.alloc(450, 1)));
         const stored = await web.storedFiles(page);
         assert.deepEqual([...stored.keys()].sort(), ['/quardovin/cars/FULL.mat', '/quardovin/cars/MORE.MAT',
                                                      '/quardovin/cars/SHUT.mat']);
         assert.deepEqual(stored.get('/quardovin/cars/FULL.mat'),
                          run('--saved', 'editor', 'full', ...CLICKS[0], ...points(CLICKS)));
         assert.ok((await page.$$eval('#messages p', (items) => items.map((item) => item.textContent)))
                       .includes('The cars that waited for room are stored now.'));
         assert.deepEqual(await web.stashed(page), []);
       });
     });
