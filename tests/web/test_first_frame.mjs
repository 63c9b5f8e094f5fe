// The program's first frame from the page's own bytes: before the program's code has come, the
// canvas shows the menu pixel for pixel as the program then draws it (the program's own first
// frame changes none of it), and what is pressed meanwhile — keys, the key bar, the type field,
// taps on the menu's lines — reaches the program in the order it came once it listens: a name
// typed at once gives the car the same name typed later gives. The code is held back by the
// server, so that the program cannot have come; Start again shows the frame at once too.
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

test('keys, the key bar and the type field before the program listens reach it in their order',
     () => web.withContext(async (browser) => {
       const {page, release} = await visitWithoutCode(browser);
       // Enter (a new car), then the name from three sources by turns: "a" typed, "b" from the
       // type field, "c" typed, Backspace from the key bar, "d" typed; then Enter. In any other
       // order the name (or the screen) would differ.
       const keyBar = (key) => page.evaluate((key) =>
           document.querySelector(`#keys button[data-key="${key}"]`).click(), key);
       const field = (text) => page.evaluate((text) => {
         const input = document.getElementById('type');
         input.value = text;
         input.dispatchEvent(new Event('input'));
       }, text);
       await web.keys(page, 'Enter');
       await page.keyboard.type('a');
       await field('b');
       await page.keyboard.type('c');
       await keyBar('Backspace');
       await page.keyboard.type('d');
       await web.keys(page, 'Enter');
       assert.equal(await page.evaluate(() => 'shown' in document.body.dataset), false);
       release();
       const painting = [web.palettePoint(12), web.cellPoint(1, 8, 8)];
       await web.waitFor(async () => (await page.$eval('#screen', (canvas) => canvas.style.cursor)) === 'none',
                         'the editor of the car named meanwhile');
       await web.move(page, 300, 420);
       await web.click(page, ...painting);
       const args = ['editor', 'abd', 300, 420, ...web.points(painting)];
       await web.waitForFrame(page, web.expectedCanvas(run(...args)), 'the editor of ABD');
       await web.afterChange(page, () => web.click(page, web.EXIT));
       await web.waitForEnd(page);
       assert.deepEqual(await web.listedCars(page), ['ABD.MAT']);
       assert.deepEqual(await web.downloaded(page, 'ABD.MAT'), run('--saved', ...args));

       // Start again: the first frame at once, and the keys pressed at once kept for the program.
       await page.click('#again');
       await web.keys(page, 'ArrowDown', 'ArrowDown', 'Enter');  // Exit
       await web.waitForEnd(page);
       assert.match(await page.$eval('#ending', (line) => line.textContent), /^The program has ended\./);
     }));

test('taps on the menu\'s lines before the program listens come in their order with the key bar',
     () => web.withContext(async (browser) => {
       const {page, release} = await visitWithoutCode(browser, {width: 390, height: 844});
       // A finger on the page (the key bar shows), then a tap on "Exit" (two lines down) and Enter
       // from the key bar: the program ends. Enter first would ask a new car's name.
       await page.evaluate(() => {
         const canvas = document.getElementById('screen'), r = canvas.getBoundingClientRect();
         const y = r.top + (9 - 0.5) * r.height / 25, x = r.left + r.width * 0.4;
         for (const type of ['pointerdown', 'pointerup']) {
           canvas.dispatchEvent(new PointerEvent(type, {pointerId: 1, pointerType: 'touch',
                                                        isPrimary: true, bubbles: true,
                                                        cancelable: true, clientX: x, clientY: y}));
         }
       });
       await page.waitForSelector('body.touch');
       await page.evaluate(() => document.querySelector('#keys button[data-key="Enter"]').click());
       release();
       await web.waitForEnd(page);
       assert.match(await page.$eval('#ending', (line) => line.textContent), /^The program has ended\./);
       assert.equal(await page.$eval('#report', (report) => report.textContent), '');
     }));
