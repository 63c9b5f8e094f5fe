// Two tabs of the page on the same cars, one writer at a time: the same new name saved in both
// is kept as two cars, never one silently replacing the other; a car deleted in one tab stays
// deleted when another, older tab stores a change; a deletion made just before the tab closes
// stays made.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
const FIRST = [web.palettePoint(4), web.cellPoint(1, 1, 1)];
const SECOND = [web.palettePoint(10), web.cellPoint(2, 15, 15)];

let site;
before(async () => {
  site = await web.serve(options.site);
});
after(async () => {
  await web.closeShared();
  await site.close();
});

async function twoTabs(browser) {
  const first = await web.open(browser, site.url);
  const second = await web.open(browser, site.url);
  await first.waitForSelector('body[data-state=running]');
  await second.waitForSelector('body[data-state=running]');
  return [first, second];
}

test('the same new name saved in two tabs is kept as two cars', async () => {
  await web.withContext(async (browser) => {
    const [first, second] = await twoTabs(browser);
    // Both named before either saved: neither program's list holds the name.
    for (const page of [first, second]) {
      await page.bringToFront();
      await web.newCar(page, 'same');
    }
    await first.bringToFront();
    await web.afterChange(first, () => web.click(first, ...FIRST, web.EXIT));
    await second.bringToFront();
    await web.afterChange(second, () => web.click(second, ...SECOND, web.EXIT));
    await web.waitForEnd(second);
    const lines = await second.$$eval('#messages p', (items) => items.map((item) => item.textContent));
    assert.ok(lines.includes('SAME.MAT was saved in another tab too: this tab\'s car is kept as SAME2.MAT.'),
              lines.join(' / '));
    const stored = await web.storedFiles(second);
    assert.deepEqual([...stored.keys()].sort(), ['/quardovin/cars/SAME.mat', '/quardovin/cars/SAME2.mat']);
    assert.deepEqual(stored.get('/quardovin/cars/SAME.mat'),
                     run('--saved', 'editor', 'same', ...FIRST[0], ...points(FIRST)));
    assert.deepEqual(stored.get('/quardovin/cars/SAME2.mat'),
                     run('--saved', 'editor', 'same', ...SECOND[0], ...points(SECOND)));
    await first.bringToFront();
    await first.reload();
    await first.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(first), ['SAME.MAT', 'SAME2.MAT']);
  });
});

test('a car deleted in one tab stays deleted when an older tab stores a change', async () => {
  await web.withContext(async (browser) => {
    const first = await web.open(browser, site.url);
    await web.addFiles(first, web.scratchFile('GONE.MAT', Buffer.alloc(450, 2)),
                       web.scratchFile('STAY.MAT', Buffer.alloc(450, 6)));
    const second = await web.open(browser, site.url);  // knows both cars
    await second.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(second), ['GONE.MAT', 'STAY.MAT']);
    web.answerDialogs(first, () => true);
    await first.bringToFront();
    await web.afterChange(first, () => first.click('#cars button[aria-label="Delete GONE.MAT"]'));
    // The older tab saves a car of its own.
    await second.bringToFront();
    await web.newCar(second, 'newer');
    await web.afterChange(second, () => web.click(second, ...FIRST, web.EXIT));
    assert.deepEqual([...(await web.storedFiles(second)).keys()].sort(),
                     ['/quardovin/cars/NEWER.mat', '/quardovin/cars/STAY.MAT']);
    assert.deepEqual(await web.listedCars(second), ['NEWER.MAT', 'STAY.MAT'], 'gone here too');
    await first.bringToFront();
    await first.reload();
    await first.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(first), ['NEWER.MAT', 'STAY.MAT']);
  });
});

test('a deletion made just before the tab closes stays made', async () => {
  await web.withContext(async (browser) => {
    let page = await web.open(browser, site.url);
    await web.addFiles(page, web.scratchFile('LAST.MAT', Buffer.alloc(450, 9)));
    // Another tab holds the cars' store, so the deletion cannot reach IndexedDB before the tab
    // closes: only the stash has it.
    const holder = await browser.newPage();
    await holder.goto(site.url + web.PROBE);
    await holder.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open('/quardovin');
      request.onsuccess = () => {
        const store = request.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
        window.holding = true;
        const keepBusy = () => { if (window.holding) store.get('nothing').onsuccess = keepBusy; };
        keepBusy();
        resolve();
      };
    }));
    web.answerDialogs(page, () => true);
    await page.bringToFront();
    await page.click('#cars button[aria-label="Delete LAST.MAT"]');
    await web.waitFor(async () => (await web.listedCars(page)).length === 0 ||
                                  page.evaluate(() => localStorage.getItem('quardovin.unsaved') !== null),
                      'the deletion made');
    await web.closeTab(page);
    await holder.evaluate(() => { window.holding = false; });
    page = await web.open(browser, site.url);
    await page.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(page), []);
    assert.deepEqual([...(await web.storedFiles(page)).keys()], []);
  });
});
