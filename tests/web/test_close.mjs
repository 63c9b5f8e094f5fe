// The program's end on the page: the end shows the program's report verbatim, and "Start again"
// runs the program from its start on the same cars. (Closing the tab: test_closed_tab.mjs.)
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);

const site = web.serveForFile(options.site, {before, after});

test('Start again after EXIT runs the program from its start on the same cars', async () => {
  await web.withContext(async (browser) => {
    const page = await web.open(browser, site().url);
    const again = await web.paintNewCar(page, options.frames, 'again');
    await web.afterChange(page, () => web.click(page, web.EXIT));
    assert.equal(await page.$eval('#ended', (ended) => ended.hidden), false);
    // The car saved, said with its download at hand.
    assert.equal(await page.$eval('#ending', (ending) => ending.textContent),
                 'AGAIN.MAT was saved. Download AGAIN.MAT');
    const saved = run('--saved', ...again);
    assert.deepEqual(await page.$eval('#ending a[download="AGAIN.MAT"]', async (link) =>
                         btoa(String.fromCharCode(...new Uint8Array(await (await fetch(link.href)).arrayBuffer()))))
                         .then((text) => Buffer.from(text, 'base64')), saved);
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
    const page = await web.open(browser, site().url);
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
                 'The program has ended with an error (exit code 3).');
    assert.match(await page.$eval('#report', (report) => report.textContent),
                 /^Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/);
  });
});
