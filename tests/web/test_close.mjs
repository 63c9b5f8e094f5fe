// The program's end on the page: the end shows the program's report verbatim, and "Start again"
// runs the program from its start on the same cars. (Closing the tab: test_closed_tab.mjs.)
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
const POINTER = [300, 420];
const CLICKS = [web.palettePoint(10), web.cellPoint(1, 7, 7), web.cellPoint(2, 2, 14),
                web.palettePoint(5), web.cellPoint(1, 15, 1)];

let site;
before(async () => {
  site = await web.serve(options.site);
});
after(async () => {
  await web.closeShared();
  await site.close();
});

// A new car named `name` with CLICKS painted, its frame shown.
async function paint(page, name) {
  await web.newCar(page, name);
  await web.move(page, ...POINTER);
  await web.click(page, ...CLICKS);
  await web.waitForFrame(page, web.expectedCanvas(run('editor', name, ...POINTER, ...points(CLICKS))),
                         'the editor after the clicks');
}

test('Start again after EXIT runs the program from its start on the same cars', async () => {
  await web.withContext(async (browser) => {
    const page = await web.open(browser, site.url);
    await paint(page, 'again');
    await web.afterChange(page, () => web.click(page, web.EXIT));
    assert.equal(await page.$eval('#ended', (ended) => ended.hidden), false);
    assert.equal(await page.$eval('#ending', (ending) => ending.textContent),
                 'The program has ended (exit code 0).');
    const file = web.scratchFile('AGAIN.MAT', await web.downloaded(page, 'AGAIN.MAT'));
    await page.click('#again');
    await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu again');
    assert.equal(await page.$eval('#ended', (ended) => ended.hidden), true);
    await web.keys(page, 'ArrowDown', 'Enter');
    await web.waitForFrame(page, web.expectedCanvas(run('--car', file, 'menu', 'Down', 'Return')),
                           'the list with the car saved before');
    assert.deepEqual(page.errors, []);
  });
});

test('a run-time error ends the program with its report shown verbatim', async () => {
  await web.withContext(async (browser) => {
    const page = await web.open(browser, site.url);
    await page.waitForSelector('body[data-state=running]');
    // "cars" a plain file, stored as the page stores files: the program cannot make its folder.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.open('/quardovin');
      request.onsuccess = () => {
        const store = request.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
        const put = store.put({timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(3)},
                              '/quardovin/cars');
        put.onsuccess = () => resolve();
        put.onerror = () => reject(put.error);
      };
      request.onerror = () => reject(request.error);
    }));
    await page.reload();
    await page.waitForSelector('body[data-state=running]');
    await web.keys(page, 'Enter');
    await page.keyboard.type('x');
    await web.keys(page, 'Enter');
    await web.waitForEnd(page);
    assert.equal(await page.$eval('#ending', (ending) => ending.textContent),
                 'The program has ended (exit code 3).');
    assert.match(await page.$eval('#report', (report) => report.textContent),
                 /^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/);
  });
});
