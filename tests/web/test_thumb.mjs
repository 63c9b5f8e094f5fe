// An editor a thumb can hit, in every browser: on a phone the screen fills the width, and two
// fingers zoom it until a cell is a finger's target, the program's frames the same, one finger
// painting the cell under it; a finger leaves no pointer in the picture until a mouse moves; a
// tap on a menu line chooses it; full screen keeps the key bar and a way back. The fingers are
// the Pointer Events a touch screen gives (made in the page: the same in every browser), on a
// page that has seen a finger.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const run = (...args) => web.runFrames(options.frames, args);
const PHONE = {width: 390, height: 844};
// An editor cell, a palette swatch and a tool button, in logical pixels.
const CELL = 20, TOOL = [40, 20];

const site = web.serveForFile(options.site, {before, after});

// Fingers on the canvas: [type, id, logical x, y] each, as Pointer Events at the CSS point that
// shows the logical one (where the canvas is now, zoomed or not).
async function fingers(page, ...events) {
  await page.evaluate((events) => {
    const canvas = document.getElementById('screen');
    for (const [type, id, x, y] of events) {
      const r = canvas.getBoundingClientRect();
      canvas.dispatchEvent(new PointerEvent(type, {
        pointerId: id, pointerType: 'touch', isPrimary: id === 1, bubbles: true, cancelable: true,
        clientX: r.left + (x + 0.5) * r.width / 640, clientY: r.top + (y + 0.5) * r.height / 480}));
    }
  }, events);
}
const tapAt = (page, [x, y]) => fingers(page, ['pointerdown', 1, x, y], ['pointerup', 1, x, y]);

// A phone-sized page that has seen a finger: the key bar shown, the screen filling the width.
async function phone(browser) {
  const page = await web.open(browser, site().url, PHONE);
  await page.waitForSelector('body[data-state=running]');
  await page.evaluate(() => document.body.dispatchEvent(new PointerEvent('pointerdown', {
    pointerType: 'touch', bubbles: true})));
  await page.waitForSelector('body.touch');
  return page;
}

// The CSS size of a logical length on the screen now.
const cssPerPixel = (page) => page.$eval('#screen', (canvas) => canvas.getBoundingClientRect().width / 640);

test('on a phone the screen fills the width, and two fingers zoom a cell to a finger\'s size',
     () => web.withContext(async (browser) => {
       const page = await phone(browser);
       const width = await page.evaluate(() => document.getElementById('stage').clientWidth);
       await web.waitFor(async () => Math.abs(await cssPerPixel(page) * 640 - width) < 0.5,
                         'the screen filling the width');
       assert.ok(CELL * await cssPerPixel(page) < 44, 'a cell is small before the zoom');
       await web.newCar(page, 'zoom');
       const colour = web.palettePoint(12), cell = web.cellPoint(1, 4, 6);
       await tapAt(page, colour);  // the colour picked before the zoom, the palette in view
       const before = await web.canvasColours(page);
       // Two fingers in the left grid, moved apart: a zoom, which presses nothing.
       await fingers(page, ['pointerdown', 1, 140, 140], ['pointerdown', 2, 160, 160]);
       for (let step = 1; step <= 10; ++step) {
         await fingers(page, ['pointermove', 1, 140 - 6 * step, 140 - 6 * step],
                       ['pointermove', 2, 160 + 6 * step, 160 + 6 * step]);
       }
       await fingers(page, ['pointerup', 1, 80, 80], ['pointerup', 2, 220, 220]);
       const zoomed = await cssPerPixel(page);
       assert.ok(CELL * zoomed >= 44, `a cell ${CELL * zoomed} CSS pixels zoomed`);
       assert.ok(TOOL[1] * zoomed >= 44, `a tool button ${TOOL[0] * zoomed} x ${TOOL[1] * zoomed}`);
       assert.equal(await page.$eval('#unzoom', (button) => button.hidden), false, 'Zoom out offered');
       // The program's frame is the one before the zoom: nothing pressed, nothing drawn.
       assert.ok((await web.canvasColours(page)).equals(before), 'the frame as it was');
       // One finger paints the cell under it, zoomed as the screen is.
       await tapAt(page, cell);
       await web.waitForFrame(page, web.expectedCanvas(run('--no-pointer', 'editor', 'zoom', ...cell,
                                                           ...web.points([colour, cell]))),
                              'the cell under the finger painted');
       await page.$eval('#unzoom', (button) => button.click());
       assert.equal(await page.$eval('#unzoom', (button) => button.hidden), true);
       assert.ok(Math.abs(await cssPerPixel(page) * 640 - width) < 0.5, 'zoomed out');
       assert.deepEqual(page.errors, []);
     }));

test('after a finger no pointer is in the picture until a mouse moves', () => web.withContext(async (browser) => {
  const page = await web.open(browser, site().url);
  await web.newCar(page, 'ptr');
  await web.move(page, 200, 300);
  const withPointer = (x, y) => web.expectedCanvas(run('editor', 'ptr', x, y));
  await web.waitForFrame(page, withPointer(200, 300), 'the pointer where the mouse is');
  await tapAt(page, [200, 300]);
  await web.waitForFrame(page, web.expectedCanvas(run('--no-pointer', 'editor', 'ptr', 200, 300, '200,300')),
                         'no pointer after the finger');
  await web.move(page, 250, 310);
  await web.move(page, 200, 300);
  await web.waitForFrame(page, web.expectedCanvas(run('editor', 'ptr', 200, 300, '200,300')),
                         'the pointer back with the mouse');
}));

test('a tap on a menu line chooses it, a second tap takes it', () => web.withContext(async (browser) => {
  const page = await phone(browser);
  const line = (row) => [240, Math.floor((row - 1 + 0.5) * 480 / 25)];
  await tapAt(page, line(8));  // "Modify existing cars"
  await web.waitForFrame(page, web.expectedCanvas(run('menu', 'Down')), 'the second line chosen');
  await tapAt(page, line(9));  // "Exit", then back to the first line: two lines up
  await tapAt(page, line(7));
  await web.waitForFrame(page, web.expectedCanvas(run('menu', 'Down', 'Down', 'Up', 'Up')), 'the first line again');
  await tapAt(page, line(5));  // "MAIN MENU" is no line to choose
  await tapAt(page, line(7));  // the line chosen: taken
  await page.waitForSelector('body[data-screen=name]');
  await web.waitForFrame(page, web.expectedCanvas(run('menu', 'Return')), 'the name asked');
}));

test('full screen on a touch screen keeps the key bar and a way back', () => web.withContext(async (browser) => {
  const page = await phone(browser);
  await page.click('#fullscreen');
  const shown = () => page.evaluate(() => {
    const visible = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return r.width > 0 && r.height > 0 && r.bottom <= innerHeight + 1 && r.top >= 0;
    };
    return {full: document.fullscreenElement === document.documentElement, keys: visible('keys'),
            leave: visible('leave')};
  });
  // Where the browser grants it, the whole page is full screen: the bar and Leave full screen at
  // hand. (A browser may refuse full screen; the bar is there all the same.)
  const state = await web.waitFor(async () => {
    const now = await shown();
    return now.full && now.leave ? now : null;
  }, 'full screen', () => '', 5000).catch(() => shown());
  assert.equal(state.keys, true, JSON.stringify(state));
  if (state.full) {
    assert.equal(state.leave, true, JSON.stringify(state));
    await page.click('#leave');
    await web.waitFor(async () => !(await shown()).full, 'full screen left');
  }
}));
