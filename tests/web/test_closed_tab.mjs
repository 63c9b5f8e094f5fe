// Closing the tab: in the editor it keeps the drawing as closing the window does (also when the
// next start's code comes late), in the menu it writes nothing. In Chromium only: Firefox ESR,
// closed over WebDriver BiDi, now and then drops what the closing page writes into localStorage
// in its pagehide (the same write with more work around it is kept), so there the drawing is
// kept only by the journal (test_kept.mjs), which offers it at the next visit.
// Browsers: chromium
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);

const site = web.serveForFile(options.site, {before, after});

test('closing the tab in the editor keeps the drawing; in the menu it writes nothing', async () => {
  await web.withBrowser(async (browser) => {
    let page = await web.open(browser, site().url);
    const shut = await web.paintNewCar(page, options.frames, 'shut');
    await web.closeTab(page);
    page = await web.open(browser, site().url);
    await page.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(page), ['SHUT.MAT']);
    assert.deepEqual(await web.downloaded(page, 'SHUT.MAT'),
                     run('--saved', ...shut));
    // Moved from the stash into IndexedDB before the program started.
    assert.deepEqual(await web.stashed(page), []);
    assert.ok((await web.storedFiles(page)).has('/quardovin/cars/SHUT.mat'));

    await web.keys(page, 'Enter');
    await page.keyboard.type('menu');  // named, but closed before the editor
    await web.closeTab(page);
    page = await web.open(browser, site().url);
    await page.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(page), ['SHUT.MAT']);
    assert.deepEqual([...(await web.storedFiles(page)).keys()], ['/quardovin/cars/SHUT.mat']);
    assert.deepEqual(page.errors, []);
  });
});

test('a drawing a closed tab kept is put into the cars when the code comes after them', async () => {
  await web.withBrowser(async (browser) => {
    let page = await web.open(browser, site().url);
    const late = await web.paintNewCar(page, options.frames, 'late');
    await web.closeTab(page);
    // The next start reads the cars (and the drawing the closed tab kept) before its wasm comes.
    const release = site().hold('quardovin.wasm');
    page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.setBypassServiceWorker(true);  // the kept copy would come at once
    await page.setViewport(web.VIEWPORT);
    await page.goto(site().url, {waitUntil: 'domcontentloaded'});
    await page.evaluate(() => window.quardovinRecords.then(() => new Promise((resolve) => setTimeout(resolve))));
    release();
    await page.waitForSelector('body[data-state=running]', {timeout: web.TIMEOUT});
    assert.deepEqual(await web.listedCars(page), ['LATE.MAT']);
    assert.deepEqual(await web.downloaded(page, 'LATE.MAT'),
                     run('--saved', ...late));
  });
});

