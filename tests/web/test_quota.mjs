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

test('storage full: EXIT reports the failed save and offers the drawing; the next load is the menu',
     async () => {
       await web.withBrowser(async (browser) => {
         const page = await web.open(browser, site().url);
         await page.waitForSelector('body[data-state=running]');
         const session = await page.createCDPSession();
         // In force once a write of the page's own is refused (this Chromium takes the override
         // only when it is asked again).
         await web.waitFor(() => session.send('Storage.overrideQuotaForOrigin',
                                              {origin: new URL(site().url).origin, quotaSize: 1})
                               .then(() => page.evaluate(() => new Promise((resolve) => {
           const request = indexedDB.open('quota-probe');
           request.onupgradeneeded = () => request.result.createObjectStore('s');
           request.onerror = () => resolve(true);
           request.onsuccess = () => {
             const transaction = request.result.transaction('s', 'readwrite');
             transaction.objectStore('s').put(new Uint8Array(450), 1);
             transaction.oncomplete = () => { request.result.close(); resolve(false); };
             transaction.onabort = () => { request.result.close(); resolve(true); };
           };
         }))), 'the quota in force');
         await web.newCar(page, 'full');
         await web.click(page, ...CLICKS);
         await web.click(page, web.EXIT);
         await web.waitForEnd(page);
         assert.match(await page.$eval('#ending', (ending) => ending.textContent),
                      /^The program has ended with an error \(exit code [1-9][0-9]*\)\.$/);
         assert.match(await page.$eval('#report', (report) => report.textContent),
                      /^Runtime error [0-9]{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n/);
         assert.match(await page.$eval('.offer', (offer) => offer.textContent), /^Kept drawing FULL, /);
         assert.deepEqual(await web.offered(page, 'FULL.MAT'),
                          run('--saved', 'editor', 'full', ...CLICKS[0], ...points(CLICKS)));
         assert.deepEqual(await web.listedCars(page), []);

         // The next load, with a car a closed tab left in the stash to store: the menu, the car
         // listed, the line saying the storage is full, and the car still in the stash.
         const stash = {'cars/SHUT.mat': Buffer.alloc(450, 5).toString('base64')};
         await page.evaluate((value) => localStorage.setItem('quardovin.unsaved', value),
                             JSON.stringify(stash));
         await page.reload();
         await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu');
         await page.waitForSelector('body[data-state=running]');
         assert.deepEqual(await web.listedCars(page), ['SHUT.MAT']);
         assert.match(await page.$eval('#messages', (lines) => lines.textContent), /storage for this site is full/);
         assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('quardovin.unsaved'))),
                          stash);
         await session.send('Storage.overrideQuotaForOrigin', {origin: new URL(site().url).origin});
       });
     });
