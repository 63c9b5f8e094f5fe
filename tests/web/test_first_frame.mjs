// The program's first frame from the page's own bytes: before the program's code has come, the
// canvas shows the menu pixel for pixel as the program then draws it (the program's own first
// frame changes none of it). The code is held back by the server, so that the program cannot
// have come.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const site = web.serveForFile(options.site, {before, after});

// A first visit whose program's code is held back until the function returned is called: the
// page with its first frame shown, the program not there.
async function visitWithoutCode(browser, viewport = web.VIEWPORT) {
  const release = site().hold('quardovin.wasm');
  const page = await browser.newPage();
  if (!web.inWebKit()) {  // WebKit's adapter gathers the page's errors itself
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
  }
  await page.setViewport(viewport);
  await page.goto(site().url);
  await page.waitForSelector('body[data-painted]', {timeout: web.TIMEOUT});
  assert.equal(await page.evaluate(() => 'shown' in document.body.dataset), false,
               'the program drew a frame without its code');
  return {page, release};
}

// Whether the canvas is placed and shown, with no loading line over it.
const shown = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  return getComputedStyle(canvas).visibility === 'visible' && canvas.getBoundingClientRect().width > 0 &&
         document.getElementById('loading').hidden;
});

test('the first frame is the program\'s, shown before its code comes, and its own draws the same',
     () => web.withContext(async (browser) => {
       const {page, release} = await visitWithoutCode(browser);
       const first = web.expectedCanvas(run('first'));
       assert.deepEqual(await web.canvasColours(page), first);
       assert.ok(await shown(page), 'the first frame is placed and shown');
       // The code still not there a while later: the page says so over the menu.
       await page.waitForSelector('#loading.slow:not([hidden])', {timeout: web.TIMEOUT});
       release();
       await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
       assert.deepEqual(await web.canvasColours(page), first);
       assert.ok(await shown(page), 'the loading line goes with the program\'s own frame');
       assert.deepEqual(page.errors, []);
     }));

test('the program\'s first drawing puts the pixels the canvas holds already', {skip: web.notInWebKit('beforePage')},
     () => web.withContext(async (browser) => {
       const page = await browser.newPage();
       // Every putImageData after the page's own first one (the program's): how many pixels of the
       // box it puts differ from what the canvas held just before.
       await page.evaluateOnNewDocument(() => {
         const put = CanvasRenderingContext2D.prototype.putImageData;
         window.changedByProgram = [];
         let calls = 0;
         CanvasRenderingContext2D.prototype.putImageData = function(image, dx, dy, x = 0, y = 0,
                                                                  w = image.width, h = image.height) {
           if (calls++ > 0) {
             const before = this.getImageData(dx + x, dy + y, w, h).data;
             let changed = 0;
             for (let row = 0; row < h; ++row) {
               for (let column = 0; column < w; ++column) {
                 const from = 4 * ((y + row) * image.width + x + column), at = 4 * (row * w + column);
                 for (let i = 0; i < 4; ++i) {
                   if (image.data[from + i] !== before[at + i]) {
                     ++changed;
                     break;
                   }
                 }
               }
             }
             window.changedByProgram.push(changed);
           }
           return put.call(this, image, dx, dy, x, y, w, h);
         };
       });
       await page.setViewport(web.VIEWPORT);
       await page.goto(site().url);
       await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
       const changed = await page.evaluate(() => window.changedByProgram);
       assert.ok(changed.length >= 1, 'the program drew its first frame');
       assert.equal(changed[0], 0, 'pixels the program\'s first frame changed');
     }));
