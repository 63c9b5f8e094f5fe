// Touch screens and small screens, in Chromium only: touch is DevTools' emulation of a touch
// screen (a coarse pointer, touch events), which only Chromium offers. A phone in portrait shows
// the screen at full width at a fractional scale with the key bar and the panel below it; a car
// made from the start to EXIT with taps and the key bar alone is the native file; a finger's
// press, drag and release reach the program as the mouse's left button does. Screenshots of the
// phone, a tablet and a desktop go to build/web/screenshots/.
// Browsers: chromium
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
if (web.inFirefox()) throw new Error('test_touch.mjs needs Chromium: touch is DevTools\' emulation');
const run = (...args) => web.runFrames(options.frames, args);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
const shots = path.join(options.site, '..', 'screenshots');
const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const TABLET = {width: 1180, height: 820, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

let site, browser;
before(async () => {
  fs.mkdirSync(shots, {recursive: true});
  site = await web.serve(options.site);
  browser = await web.launch();
});
after(async () => {
  await web.quit(browser);
  await site.close();
});

// Taps logical points of the screen in turn; the points they land on.
async function tap(page, ...points) {
  const landed = [];
  for (const [x, y] of points) {
    const {css, logical} = await web.reach(page, x, y);
    await page.touchscreen.tap(...css);
    landed.push(logical);
  }
  return landed;
}
// Taps a key of the key bar.
async function tapKey(page, label) {
  const key = await page.$(`#keys button[data-key="${label}"]`);
  const box = await key.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function layout(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height, bottom: r.bottom};
    };
    const keys = [...document.querySelectorAll('#keys button:not([hidden]), #keys input')].map((element) => {
      const r = element.getBoundingClientRect();
      return {w: r.width, h: r.height};
    });
    return {screen: box('screen'), keys: box('keys'), panel: box('panel'), targets: keys,
            help: document.getElementById('help').textContent,
            label: document.getElementById('screen').getAttribute('aria-label'),
            coarse: matchMedia('(pointer: coarse)').matches};
  });
}

test('a phone in portrait: the screen at full width, the key bar and the panel below it',
     async () => {
       const page = await web.open(browser, site.url, PHONE);
       await page.waitForSelector('body[data-state=running]');
       await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu');
       const shown = await layout(page);
       assert.ok(shown.coarse, 'the emulated phone has a coarse pointer');
       // 390 CSS pixels of 3 device pixels: 1.83 device pixels a pixel, under 2: filled.
       assert.ok(Math.abs(shown.screen.w - 390) < 0.01 && Math.abs(shown.screen.h - 292.5) < 0.01,
                 JSON.stringify(shown.screen));
       assert.ok(shown.keys.y >= shown.screen.bottom && shown.keys.h > 0, 'the key bar below');
       assert.ok(shown.panel.y >= shown.screen.bottom, 'the panel below');
       for (const target of shown.targets)
         assert.ok(target.w >= 24 && target.h >= 24, `a target of ${target.w} x ${target.h}`);
       assert.match(shown.help, /↑ and ↓ choose a line, Enter takes it/);
       assert.equal(shown.label, 'The program\'s screen: the main menu');
       await page.screenshot({path: path.join(shots, 'phone-portrait.png')});
       await page.close();
     });

test('a car made with taps and the key bar alone on a phone is the native file', async () => {
  const clicks = [web.palettePoint(4), web.cellPoint(1, 3, 5), web.cellPoint(1, 15, 15),
                  web.palettePoint(14), web.cellPoint(2, 1, 1), web.cellPoint(2, 8, 8), web.MIRROR,
                  web.palettePoint(9), web.cellPoint(1, 1, 15)];
  const page = await web.open(browser, site.url, PHONE);
  await page.waitForSelector('body[data-state=running]');
  await tapKey(page, 'ArrowDown');
  await tapKey(page, 'ArrowUp');
  await tapKey(page, 'Enter');
  await page.waitForSelector('body[data-screen=name]');
  assert.match(await page.$eval('#help', (help) => help.textContent), /up to 8 letters and digits/);
  // The type field: a hardware key press in it, and what a device's keyboard types (capitals
  // too, which go in as the name field's small letters), then a rubbed-out letter.
  const field = await page.$('#type');
  const box = await field.boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.type('ta');
  await page.$eval('#type', (input) => {
    input.value = 'PX';
    input.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: 'PX'}));
  });
  await tapKey(page, 'Backspace');
  await tapKey(page, 'Escape');  // the name field takes no Esc: nothing changes
  await web.waitForFrame(page, web.expectedCanvas(run('menu', 'Return', 'tap')), 'TAP typed');
  assert.equal(await page.$eval('#type', (input) => input.value), '', 'the field stays empty');
  await tapKey(page, 'Enter');
  await page.waitForSelector('body[data-screen=editor]');
  assert.match(await page.$eval('#help', (help) => help.textContent), /EXIT saves the car/);
  const landed = await tap(page, ...clicks);
  // After a finger no mouse points anywhere: no pointer in the picture.
  await web.waitForFrame(page, web.expectedCanvas(run('--no-pointer', 'editor', 'tap', ...landed[0], ...points(landed))),
                         'the editor after the taps');
  await web.afterChange(page, () => tap(page, web.EXIT));
  await web.waitForEnd(page);
  assert.deepEqual(await web.downloaded(page, 'TAP.MAT'),
                   run('--saved', 'editor', 'tap', ...landed[0], ...points(landed)));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a finger\'s press, drag and release reach the program as the mouse\'s left button',
     async () => {
       const page = await web.open(browser, site.url, PHONE);
       await web.newCar(page, 'drag');
       // A drag from one cell over others paints only the cell of the press, as with a mouse;
       // the page neither scrolls nor zooms under the finger.
       const press = web.cellPoint(1, 5, 5), over = [web.cellPoint(1, 6, 5), web.cellPoint(1, 9, 9)];
       const [colour] = await tap(page, web.palettePoint(12));
       const pressed = await web.reach(page, ...press);
       await page.touchscreen.touchStart(...pressed.css);
       for (const point of over) await page.touchscreen.touchMove(...(await web.reach(page, ...point)).css);
       await page.touchscreen.touchEnd();
       await tap(page, colour);  // the pointer ends where the reference's does
       await web.waitForFrame(page, web.expectedCanvas(run('--no-pointer', 'editor', 'drag', ...colour,
                                                           ...points([colour, pressed.logical, colour]))),
                              'only the pressed cell painted');
       assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
       assert.deepEqual(page.errors, []);
       await page.close();
     });

test('a tablet and a desktop: the screenshots, the key bar only where the pointer is coarse',
     async () => {
       const tablet = await web.open(browser, site.url, TABLET);
       await tablet.waitForSelector('body[data-state=running]');
       let shown = await layout(tablet);
       // 1180 - 17rem panel (of 15 px) = 925 CSS x 820: on a touch screen the screen fills its
       // width (at 2x whole it would leave 285 CSS pixels of it empty).
       assert.ok(Math.abs(shown.screen.w - 925) < 1 && Math.abs(shown.screen.h - 693.75) < 1,
                 JSON.stringify(shown.screen));
       assert.ok(shown.keys.h > 0 && shown.keys.x >= shown.screen.x + shown.screen.w, 'keys beside');
       await tablet.screenshot({path: path.join(shots, 'tablet-landscape.png')});
       await tablet.close();
       const desktop = await web.open(browser, site.url);
       await desktop.waitForSelector('body[data-state=running]');
       await web.newCar(desktop, 'desk');
       shown = await layout(desktop);
       assert.equal(shown.coarse, false);
       assert.equal(shown.keys.h, 0, 'no key bar with a mouse');
       assert.match(shown.help, /EXIT saves the car/);
       await desktop.screenshot({path: path.join(shots, 'desktop-editor.png')});
       await desktop.close();
     });
