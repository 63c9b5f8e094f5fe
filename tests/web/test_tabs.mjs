// Two tabs of the page on the same cars, one writer at a time: the same new name saved in both
// is kept as two cars, never one silently replacing the other, and stays so however the cars are
// read again; a car the panel puts in while the program runs is kept beside a car of its name
// the program then saves; a car deleted in one tab stays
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

const site = web.serveForFile(options.site, {before, after});

async function twoTabs(browser) {
  const first = await web.open(browser, site().url);
  const second = await web.open(browser, site().url);
  await first.waitForSelector('body[data-state=running]');
  await second.waitForSelector('body[data-state=running]');
  return [first, second];
}

// Both tabs name BEE before either saves (neither program's list holds it); the second saves
// first, then the first, which keeps its car as BEE2. The pages, and what each car must hold.
async function sameNameInTwoTabs(browser) {
  const [first, second] = await twoTabs(browser);
  for (const page of [first, second]) {
    await page.bringToFront();
    await web.newCar(page, 'bee');
  }
  await second.bringToFront();
  await web.afterChange(second, () => web.click(second, ...SECOND, web.EXIT));
  await first.bringToFront();
  await web.afterChange(first, () => web.click(first, ...FIRST, web.EXIT));
  await web.waitForEnd(first);
  const lines = await first.$$eval('#messages p', (items) => items.map((item) => item.textContent));
  assert.ok(lines.includes('BEE.MAT was saved in another tab too: this tab\'s car is kept as BEE2.MAT.'),
            lines.join(' / '));
  return {first, second, cars: {'BEE.MAT': run('--saved', 'editor', 'bee', ...SECOND[0], ...points(SECOND)),
                                'BEE2.MAT': run('--saved', 'editor', 'bee', ...FIRST[0], ...points(FIRST))}};
}

// Two cars, each with its own bytes, listed, downloadable and stored; no line left in the stash.
async function assertBothCars(page, cars, when) {
  assert.deepEqual(await web.listedCars(page), Object.keys(cars), when);
  for (const [dosName, bytes] of Object.entries(cars))
    assert.deepEqual(await web.downloaded(page, dosName), bytes, `${dosName} ${when}`);
  const stored = await web.storedFiles(page);
  assert.deepEqual([...stored.keys()].sort(), ['/quardovin/cars/BEE.mat', '/quardovin/cars/BEE2.mat'], when);
  assert.deepEqual(stored.get('/quardovin/cars/BEE.mat'), cars['BEE.MAT'], when);
  assert.deepEqual(stored.get('/quardovin/cars/BEE2.mat'), cars['BEE2.MAT'], when);
  assert.deepEqual(await web.stashed(page), [], when);
}

// After the conflict, each way the cars are read again.
const AFTERWARDS = {
  'a reload': async ({first}) => {
    await first.reload();
    await first.waitForSelector('body[data-state=running]');
    return first;
  },
  'Start again': async ({first}) => {
    await afterChangeShown(first, () => first.click('#again'));
    return first;
  },
  'every tab closed and the site opened again': async ({first, second}, browser) => {
    await web.closeTab(first);
    await web.closeTab(second);
    const page = await web.open(browser, site().url);
    await page.waitForSelector('body[data-state=running]');
    return page;
  },
};

// Start again, and the cars listed by its start.
async function afterChangeShown(page, action) {
  await action();
  await page.waitForSelector('body[data-state=running]');
}

for (const [way, readAgain] of Object.entries(AFTERWARDS)) {
  test(`the same new name saved in two tabs is two cars, each its own, after ${way}`, async () => {
    await web.withContext(async (browser) => {
      const conflict = await sameNameInTwoTabs(browser);
      await assertBothCars(conflict.first, conflict.cars, 'at once');
      const page = await readAgain(conflict, browser);
      await assertBothCars(page, conflict.cars, `after ${way}`);
    });
  });
}

test('a car the panel puts in while the program runs is kept beside the program\'s of its name',
     async () => {
       await web.withContext(async (browser) => {
         const page = await web.open(browser, site().url);
         await page.waitForSelector('body[data-state=running]');
         await web.newCar(page, 'bee');
         const added = Buffer.alloc(450, 13);
         await web.addFiles(page, web.scratchFile('BEE.MAT', added));
         await web.afterChange(page, () => web.click(page, ...FIRST, web.EXIT));
         await web.waitForEnd(page);
         const lines = await page.$$eval('#messages p', (items) => items.map((item) => item.textContent));
         assert.ok(lines.includes('BEE.MAT was put into cars while the program ran: this tab\'s car ' +
                                  'is kept as BEE2.MAT.'), lines.join(' / '));
         const mine = run('--saved', 'editor', 'bee', ...FIRST[0], ...points(FIRST));
         assert.deepEqual(await web.listedCars(page), ['BEE.MAT', 'BEE2.MAT']);
         assert.deepEqual(await web.downloaded(page, 'BEE.MAT'), added);
         assert.deepEqual(await web.downloaded(page, 'BEE2.MAT'), mine);
         const stored = await web.storedFiles(page);
         assert.deepEqual(stored.get('/quardovin/cars/BEE.MAT'), added);
         assert.deepEqual(stored.get('/quardovin/cars/BEE2.MAT'), mine);
       });
     });

test('a car deleted in one tab stays deleted when an older tab stores a change', async () => {
  await web.withContext(async (browser) => {
    const first = await web.open(browser, site().url);
    await web.addFiles(first, web.scratchFile('GONE.MAT', Buffer.alloc(450, 2)),
                       web.scratchFile('STAY.MAT', Buffer.alloc(450, 6)));
    const second = await web.open(browser, site().url);  // knows both cars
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
    let page = await web.open(browser, site().url);
    await web.addFiles(page, web.scratchFile('LAST.MAT', Buffer.alloc(450, 9)));
    // Another tab holds the cars' store, so the deletion cannot reach IndexedDB before the tab
    // closes: only the stash has it.
    const holder = await browser.newPage();
    await holder.goto(site().url + web.PROBE);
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
                                  (await web.stashed(page)).length > 0,
                      'the deletion made');
    await web.closeTab(page);
    await holder.evaluate(() => { window.holding = false; });
    page = await web.open(browser, site().url);
    await page.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(page), []);
    assert.deepEqual([...(await web.storedFiles(page)).keys()], []);
  });
});
