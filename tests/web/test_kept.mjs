// Nothing lost when the browser itself ends: the drawing in the editor is kept in the page's
// journal as it changes, and when the browser is killed (its process, not the tab) the next
// visit offers it ("Kept drawing NAME") with the bytes the program would have saved: to
// download, to put into cars, or to discard. A drawing saved by EXIT is offered nowhere.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
const CLICKS = [web.palettePoint(13), web.cellPoint(1, 2, 2), web.cellPoint(2, 14, 3),
                web.palettePoint(6), web.cellPoint(1, 9, 11), web.COPY_TO_RIGHT];

const site = web.serveForFile(options.site, {before, after});

const journal = web.journalEntries;

test('the browser killed in the editor: the next visit offers the drawing with its bytes', {skip: web.notInWebKit('restart')},
     async () => {
       const want = run('--saved', 'editor', 'crash', ...CLICKS[0], ...points(CLICKS));
       const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-web-'));
       try {
         const browser = await web.launch(profile);
         const page = await web.open(browser, site().url);
         await web.newCar(page, 'crash');
         await web.click(page, ...CLICKS);
         // At most a moment behind: the journal holds what the screen shows.
         await web.waitFor(async () => (await journal(page)).some((entry) =>
                               entry.name === 'CRASH' && Buffer.from(entry.bytes, 'base64').equals(want)),
                           'the drawing in the journal');
         browser.process().kill('SIGKILL');
         await web.waitFor(() => browser.process().exitCode !== null || browser.process().signalCode,
                           'the browser gone');
         await web.withBrowser(async (again) => {
           const next = await web.open(again, site().url);
           await next.waitForSelector('body[data-state=running]');
           const offer = await next.waitForSelector('.offer', {timeout: web.TIMEOUT});
           assert.match(await offer.evaluate((box) => box.textContent), /^Kept drawing CRASH, /);
           assert.deepEqual(await web.offered(next, 'CRASH.MAT'), want);
           assert.deepEqual(await web.listedCars(next), [], 'not put anywhere by itself');
           await web.afterChange(next, () => next.click('.offer button'));  // Put in cars
           assert.deepEqual(await web.listedCars(next), ['CRASH.MAT']);
           assert.deepEqual(await web.downloaded(next, 'CRASH.MAT'), want);
           assert.equal(await next.$('.offer'), null);
           // Put in cars, it is offered no more.
           await next.reload();
           await next.waitForSelector('body[data-state=running]');
           await web.waitFor(async () => (await journal(next)).length === 0, 'the journal emptied');
           assert.equal(await next.$('.offer'), null);
           assert.deepEqual(next.errors, []);
         }, profile);
       } finally {
         fs.rmSync(profile, {recursive: true, force: true});
       }
     });

test('a drawing saved by EXIT leaves nothing in the journal; Discard drops a kept one',
     async () => {
       await web.withContext(async (browser) => {
         let page = await web.open(browser, site().url);
         await web.newCar(page, 'done');
         await web.click(page, ...CLICKS);
         await web.waitFor(async () => (await journal(page)).length === 1, 'the journal written');
         await web.afterChange(page, () => web.click(page, web.EXIT));
         await web.waitForEnd(page);
         await web.waitFor(async () => (await journal(page)).length === 0, 'the journal emptied');
         // A kept drawing of a tab that is gone, as the journal holds it: offered, then discarded.
         await page.evaluate(() => new Promise((resolve) => {
           const request = indexedDB.open('quardovin-drawings');
           request.onsuccess = () => {
             const put = request.result.transaction('drawings', 'readwrite').objectStore('drawings')
                 .put({key: 'gone/1', name: 'LOST', time: 0, bytes: new Uint8Array(450).fill(4)}, 'gone/1');
             put.onsuccess = () => resolve();
           };
         }));
         await page.reload();
         await page.waitForSelector('.offer');
         assert.deepEqual(await web.offered(page, 'LOST.MAT'), Buffer.alloc(450, 4));
         web.answerDialogs(page, () => true);
         await page.click('.offer button:last-child');  // Discard
         await web.waitFor(async () => (await journal(page)).length === 0, 'the kept drawing dropped');
         assert.equal(await page.$('.offer'), null);
         assert.deepEqual(await web.listedCars(page), ['DONE.MAT']);
       });
     });

test('the journal keeps up with steady painting and waits a moment for more changes',
     () => web.withContext(async (browser) => {
       const page = await web.open(browser, site().url);
       await web.newCar(page, 'steady');
       const writes = () => page.evaluate(() => Number(document.body.dataset.journal ?? 0));
       // A burst of changes (a colour and three cells at once) is one write: the journal waits for
       // more changes before it writes, and writes within a moment of the last (not seconds).
       await web.click(page, web.palettePoint(5), web.cellPoint(1, 1, 1), web.cellPoint(1, 2, 1),
                       web.cellPoint(1, 3, 1));
       await web.waitFor(async () => await writes() >= 1, 'the burst in the journal', () => '', 2000);
       await web.waitFor(async () => (await journal(page)).some((entry) => entry.name === 'STEADY'),
                         'the drawing in the journal', () => '', 2000);
       const afterBurst = await writes();
       assert.ok(afterBurst <= 2, `${afterBurst} writes for one burst`);
       // Steady painting (a cell every 50 ms or so, for a second and more) is kept as it goes: the
       // journal writes during it, not only once it stops.
       for (let column = 1; column <= 15; ++column) {
         await web.click(page, web.cellPoint(2, column, 5));
         await new Promise((resolve) => setTimeout(resolve, 50));  // the painter's pace
       }
       const during = await writes() - afterBurst;
       assert.ok(during >= 2, `${during} writes while painting`);
     }));

test('a drawing of a tab that still runs is offered in no other tab', () => web.withContext(async (browser) => {
  const running = await web.open(browser, site().url);
  await web.newCar(running, 'live');
  await web.click(running, ...CLICKS);
  await web.waitFor(async () => (await journal(running)).length === 1, 'the drawing in the journal');
  const other = await web.open(browser, site().url);
  await other.waitForSelector('body[data-state=running]');
  await web.addFiles(other, web.scratchFile('ANY.MAT', Buffer.alloc(450, 1)));  // the panel shown again
  assert.equal(await other.$('.offer'), null, 'no offer of the running tab\'s drawing');
  assert.equal((await journal(other)).length, 1, 'its journal left alone');
}));
