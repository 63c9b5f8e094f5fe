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

let site;
before(async () => {
  site = await web.serve(options.site);
});
after(async () => {
  await web.closeShared();
  await site.close();
});

// The journal's drawings, as the page keeps them: [{name, bytes}].
const journal = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open('quardovin-drawings');
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('drawings')) {
      db.close();
      resolve([]);
      return;
    }
    const all = db.transaction('drawings').objectStore('drawings').getAll();
    all.onsuccess = () => {
      db.close();
      resolve(all.result.map((entry) => ({name: entry.name, bytes: btoa(String.fromCharCode(...entry.bytes))})));
    };
  };
}));

test('the browser killed in the editor: the next visit offers the drawing with its bytes',
     async () => {
       const want = run('--saved', 'editor', 'crash', ...CLICKS[0], ...points(CLICKS));
       const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-web-'));
       try {
         const browser = await web.launch(profile);
         const page = await web.open(browser, site.url);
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
           const next = await web.open(again, site.url);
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
         let page = await web.open(browser, site.url);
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
