// The page shows what the window shows: the menu, the list of car files and the editor equal the
// script host's reference frames pixel for pixel; the screen sits at the largest whole scale; the
// site works from a sub-path and fetches nothing but its own files.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const reference = (...args) => web.expectedCanvas(web.runFrames(options.frames, args));
// A car whose pictures hold all 16 colours and differ from the default car's.
const OLD = Buffer.from(Array.from({length: 450}, (_, i) => (i * 7 + Math.floor(i / 15)) % 16));

let site, browser;
before(async () => {
  site = await web.serve(options.site);
  browser = await web.launch();
});
after(async () => {
  await web.closeShared();
  await web.quit(browser);
  await site.close();
});

test('the menu, the list and the editor equal the reference frames', async () => {
  const page = await web.open(browser, site.url);
  await web.waitForFrame(page, reference('first'), 'the menu');
  assert.equal(await page.$eval('#screen', (canvas) => canvas.style.cursor), '',
               'the system pointer shows in the menu');
  // The start turns stack traces off only while the runtime makes itself: the browser's default
  // after it, as a blank page of the same browser has it (V8's is 10).
  const blank = await browser.newPage();
  const limit = await blank.evaluate(() => Error.stackTraceLimit);
  await blank.close();
  assert.equal(await page.evaluate(() => Error.stackTraceLimit), limit);
  await web.keys(page, 'ArrowDown');
  await web.waitForFrame(page, reference('menu', 'Down'), 'the menu with its second line chosen');

  // A car file added on the page is in the program's list from its next start on.
  const file = web.scratchFile('OLD.MAT', OLD);
  await (await page.$('#add')).uploadFile(file);
  await web.waitFor(async () => (await web.listedCars(page)).includes('OLD.MAT'), 'OLD listed');
  await page.reload();
  await page.waitForSelector('body[data-shown]');
  await web.keys(page, 'ArrowDown', 'Enter');
  await web.waitForFrame(page, reference('--car', file, 'menu', 'Down', 'Return'),
                         'the list of car files');

  await page.reload();
  await page.waitForSelector('body[data-shown]');
  const clicks = [web.palettePoint(4), web.cellPoint(1, 3, 5), web.cellPoint(2, 15, 15)];
  await web.keys(page, 'Enter');
  await page.keyboard.type('abc');
  await web.keys(page, 'Enter');
  await web.move(page, 200, 400);
  await web.click(page, ...clicks);
  await web.waitForFrame(page, reference('--car', file, 'editor', 'abc', 200, 400,
                                         ...clicks.map(([x, y]) => `${x},${y}`)),
                         'the editor after three clicks');
  assert.equal(await page.$eval('#screen', (canvas) => canvas.style.cursor), 'none',
               'the system pointer is hidden over the canvas in the editor');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('keys reach the program as the window gives them', async () => {
  const page = await web.open(browser, site.url);
  await web.waitForFrame(page, reference('first'), 'the menu');
  await web.keys(page, 'Enter');
  await page.keyboard.type('ab');
  await web.keys(page, 'Backspace');
  await page.keyboard.type('Q9');
  const typed = reference('menu', 'Return', 'ab', 'BackSpace', 'Q9');
  await web.waitForFrame(page, typed, 'the name typed, one letter rubbed out');
  // Alt+Enter is the window's own (fullscreen) and reaches nothing; Ctrl+A gives its control
  // code (which the prompt does not take) and no letter; Shift alone gives nothing. The next
  // letter shows that every key before it has been taken.
  for (const chord of [['Alt', 'Enter'], ['Control', 'KeyA'], ['Shift']]) {
    for (const key of chord) await page.keyboard.down(key);
    for (const key of chord.reverse()) await page.keyboard.up(key);
  }
  await page.keyboard.type('z');
  await web.waitForFrame(page, reference('menu', 'Return', 'ab', 'BackSpace', 'Q9z'),
                         'only the letter after the chords');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Ctrl+Z and Ctrl+Y undo and redo in the editor, as in the window', async () => {
  const page = await web.open(browser, site.url);
  const frame = (...clicks) =>
      reference('editor', 'undo', 5, 5, ...clicks.map(([x, y]) => `${x},${y}`));
  const colour = web.palettePoint(4), cell = web.cellPoint(1, 8, 8);
  await web.newCar(page, 'undo');
  await web.move(page, 5, 5);
  await web.click(page, colour, cell);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  await web.click(page, colour);
  await web.waitForFrame(page, frame(colour, colour), 'the cell undone');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyY');
  await page.keyboard.up('Control');
  await web.click(page, colour);
  await web.waitForFrame(page, frame(colour, cell, colour), 'the cell painted again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the screen is shown at the largest whole scale of device pixels that fits, from 2 on', {skip: web.notInWebKit('scale')},
     async () => {
  const cases = [
    // viewport, device pixel ratio, CSS width of the 640-pixel-wide screen
    [{width: 1600, height: 1000}, 1, 1280],  // stage 1345 x 1000: 2x
    [{width: 1000, height: 700}, 1, 745],    // stage 745 x 700: under 2x, fractional, filled
    [{width: 1600, height: 1000}, 2, 1280],  // 2690 x 2000 device pixels: 4x, 1280 CSS pixels
    [{width: 1400, height: 800}, 1.5, 853.3333],  // 1717 x 1200: 2x, 1280 device pixels
    [{width: 700, height: 400}, 1, 445],  // stage 445 x 400, under 1x: the largest 4:3 that fits
  ];
  const page = await web.open(browser, site.url);
  for (const [viewport, deviceScaleFactor, width] of cases) {
    await page.setViewport({...viewport, deviceScaleFactor});
    let last = null;
    const box = await web.waitFor(async () => {
      const b = last = await page.$eval('#screen', (canvas) => {
        const r = canvas.getBoundingClientRect(), stage = canvas.parentElement;
        return {x: r.left, y: r.top, w: r.width, h: r.height, sw: stage.clientWidth,
                sh: stage.clientHeight};
      });
      return Math.abs(b.w - width) < 0.05 ? b : null;
    }, `a ${width} px wide screen in ${JSON.stringify(viewport)} at ${deviceScaleFactor}`,
    () => JSON.stringify(last));
    assert.ok(Math.abs(box.h * 4 - box.w * 3) < 0.2, 'the screen keeps 4:3');
    assert.ok(Math.abs(box.x + box.w / 2 - box.sw / 2) <= 1, 'centred across');
    assert.ok(Math.abs(box.y + box.h / 2 - box.sh / 2) <= 1, 'centred down');
    // Whole device pixels: the screen's edges lie on the device's pixel grid.
    for (const edge of [box.x, box.y]) {
      const device = edge * deviceScaleFactor;
      assert.ok(Math.abs(device - Math.round(device)) < 0.05, `edge ${edge} on the device grid`);
    }
  }
  // Clicks land where a screen of fractional CSS pixels shows them (1.5 device pixels each).
  await page.setViewport({width: 1400, height: 800, deviceScaleFactor: 1.5});
  await web.waitFor(async () => Math.abs(await page.$eval('#screen', (canvas) =>
                                   canvas.getBoundingClientRect().width) - 853.3333) < 0.05,
                    'the screen laid out at 1.5 device pixels a CSS pixel');
  await web.waitForFrame(page, reference('first'), 'the menu after the resizes');
  const clicks = [web.palettePoint(9), web.cellPoint(1, 1, 1), web.cellPoint(2, 15, 15),
                  web.cellPoint(1, 8, 8), [627, 13]];
  await web.newCar(page, 'scaled');
  await web.move(page, 5, 5);
  await web.click(page, ...clicks);
  await web.waitForFrame(page, reference('editor', 'scaled', 5, 5,
                                         ...clicks.map(([x, y]) => `${x},${y}`)),
                         'the editor clicked at 1.5 device pixels a CSS pixel');
  await page.close();
});

test('the site is served from a sub-path and fetches only its own files', async () => {
  const page = await web.open(browser, site.url);
  await page.waitForSelector('body[data-state=running]');
  // '': index.html; the rest the manifest and its icons, and the service worker (which fetches
  // every file of the site once to keep them).
  const siteFiles = ['', 'quardovin.js', 'quardovin.wasm', 'manifest.webmanifest', 'icon-32.png',
                     'icon-256.png', 'icon-512.png', 'icon-maskable-512.png', 'sw.js'];
  const prefix = new URL(site.url).pathname;
  for (const request of site.requests) {
    assert.ok(request.startsWith(prefix), `${request} lies outside the site's path`);
    assert.ok(siteFiles.includes(request.slice(prefix.length)), `${request} is no file of the site`);
  }
  assert.ok(site.requests.some((request) => request.endsWith('quardovin.wasm')));
  await page.close();
});

test('Tab and Shift+Tab leave the screen for the panel and come back; the program sees none',
     async () => {
       const page = await web.open(browser, site.url);
       await page.waitForSelector('body[data-state=running]');
       await web.keys(page, 'Tab');
       const focused = await page.evaluate(() => {
         const element = document.activeElement;
         return {inPanel: Boolean(element.closest('#panel')), tag: element.tagName,
                 visible: element.matches(':focus-visible'),
                 outline: getComputedStyle(element).outlineStyle};
       });
       assert.ok(focused.inPanel && focused.visible && focused.outline !== 'none',
                 JSON.stringify(focused));
       // Keys go to the panel's control now, not to the program.
       await web.keys(page, 'ArrowDown');
       await page.keyboard.down('Shift');
       await web.keys(page, 'Tab');
       await page.keyboard.up('Shift');
       assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
       await web.waitForFrame(page, reference('first'), 'the menu as it was');
       await web.keys(page, 'ArrowDown');
       await web.waitForFrame(page, reference('menu', 'Down'), 'the keys the program\'s again');
       assert.deepEqual(page.errors, []);
       await page.close();
     });

test('the help line and the screen\'s label follow what the program shows', () => web.withContext(async (fresh) => {
  const page = await web.open(fresh, site.url);  // no cars: "Modify existing cars" warns
  await page.waitForSelector('body[data-state=running]');
  const told = () => page.evaluate(() => ({
    state: document.body.dataset.screen, label: document.getElementById('screen').getAttribute('aria-label'),
    help: document.getElementById('help').textContent}));
  const steps = [
    // keys, state, label, a piece of the help line
    [[], 'menu', 'the main menu', 'Enter takes it'],
    [['Enter'], 'name', 'the name of the new car asked', 'up to 8 letters and digits'],
    [['Enter'], 'menu', 'the main menu', '↑ and ↓'],
    [['ArrowDown', 'Enter'], 'warning', 'a warning', 'any key'],
    [['ArrowUp'], 'menu', 'the main menu', '↑ and ↓'],
  ];
  for (const [keys, state, label, help] of steps) {
    await web.keys(page, ...keys);
    const shown = await web.waitFor(async () => {
      const now = await told();
      return now.state === state ? now : null;
    }, `${state} after ${keys}`, async () => JSON.stringify(await told()));
    assert.equal(shown.label, `The program's screen: ${label}`);
    assert.ok(shown.help.includes(help), `${state}: ${shown.help}`);
  }
  await web.newCar(page, 'told');
  assert.equal((await told()).label, 'The program\'s screen: the editor');
  await web.afterChange(page, () => web.click(page, web.EXIT));
  await page.reload();  // a car now: the list, and the name of its copy
  await page.waitForSelector('body[data-state=running]');
  for (const [keys, state, label] of [[['ArrowDown', 'Enter'], 'list', 'the list of cars'],
                                      [['Enter'], 'copy', 'the name of the copy asked']]) {
    await web.keys(page, ...keys);
    await web.waitFor(async () => (await told()).state === state, state);
    assert.equal((await told()).label, `The program's screen: ${label}`);
  }
}));

test('the keypad types digits with Num Lock on, as the window takes it', {skip: web.notInWebKit('keypad')}, async () => {
  const page = await web.open(browser, site.url);
  await page.waitForSelector('body[data-state=running]');
  await web.keys(page, 'Enter');
  await page.keyboard.type('k');
  for (const digit of [1, 9, 0]) await web.keypad(page, digit);
  await web.waitForFrame(page, reference('menu', 'Return', 'k190'), 'K190 typed');
  await page.close();
});

test('in the editor a press and release on the panel reach the program not at all', async () => {
  const page = await web.open(browser, site.url);
  await web.newCar(page, 'panel');
  const colour = web.palettePoint(12);
  await web.click(page, colour);
  // On the panel, level with the right picture's fifth row: a click reaching the program would
  // land on the screen's edge there, on the right picture's column 15.
  const [, y] = await web.pagePoint(page, ...web.cellPoint(2, 15, 5));
  const panel = await page.$eval('#panel', (element) => element.getBoundingClientRect().left);
  await page.mouse.move(panel + 40, y);
  await page.mouse.down();
  await page.mouse.up();
  await web.click(page, colour);
  await web.waitForFrame(page, reference('editor', 'panel', ...colour, `${colour}`, `${colour}`),
                         'only the colour picked');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('clicks at a fractional scale (1.83 device pixels a pixel) land on the cells shown', {skip: web.notInWebKit('scale')},
     () => web.withContext(async (fresh) => {
       // A browser of its own: no cars listed, so the page is no taller than the phone's screen
       // and Firefox puts no scroll bar beside the screen (which would make it 1.77).
       const page = await web.open(fresh, site.url, {width: 390, height: 844, deviceScaleFactor: 3});
       await page.waitForSelector('body[data-state=running]');
       await web.newCar(page, 'frac');
       const aims = [web.palettePoint(11), web.cellPoint(1, 1, 1), web.cellPoint(1, 15, 15),
                     web.cellPoint(2, 1, 15), web.cellPoint(2, 15, 1), web.cellPoint(1, 8, 9)];
       const width = await page.$eval('#screen', (canvas) => canvas.getBoundingClientRect().width);
       assert.ok(Math.abs(width * 3 / 640 - 1.828) < 0.001, `${width} CSS pixels wide`);
       const landed = [];
       for (const aim of aims) {
         const {css, logical} = await web.reach(page, ...aim);
         await page.mouse.move(...css);
         await page.mouse.down();
         await page.mouse.up();
         landed.push(logical);
       }
       await web.waitForFrame(page, reference('editor', 'frac', ...landed[0],
                                              ...landed.map(([x, y]) => `${x},${y}`)),
                              'the cells aimed at');
     }));
