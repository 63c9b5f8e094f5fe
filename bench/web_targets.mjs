// The editor's targets for a finger, in headless Chromium with DevTools' device emulation: the CSS
// size of a grid cell (20 logical pixels), a palette swatch (20 x 20) and a tool button (40 x 20)
// on phone and tablet viewports, as the page shows the editor and zoomed in as far as two fingers
// take it (the fingers are the Pointer Events a touch screen gives, made in the page). Prints a
// Markdown table for bench/RESULTS.md.
//   node bench/web_targets.mjs --site build/web/site
import path from 'node:path';
import {parseArgs} from 'node:util';

import * as web from '../tests/web/web.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}}});
const VIEWPORTS = [
  ['phone, portrait (390 x 844, 3x)', {width: 390, height: 844, deviceScaleFactor: 3}],
  ['phone, portrait (360 x 800, 3x)', {width: 360, height: 800, deviceScaleFactor: 3}],
  ['phone, landscape (844 x 390, 3x)', {width: 844, height: 390, deviceScaleFactor: 3}],
  ['tablet, landscape (1180 x 820, 2x)', {width: 1180, height: 820, deviceScaleFactor: 2}],
  ['tablet, portrait (820 x 1180, 2x)', {width: 820, height: 1180, deviceScaleFactor: 2}],
];

// Two fingers on the left grid moved apart, in the page.
function pinch(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const send = (type, id, x, y) => {
      const r = canvas.getBoundingClientRect();
      canvas.dispatchEvent(new PointerEvent(type, {pointerId: id, pointerType: 'touch', isPrimary: id === 1,
        bubbles: true, cancelable: true, clientX: r.left + x * r.width / 640, clientY: r.top + y * r.height / 480}));
    };
    send('pointerdown', 1, 140, 140);
    send('pointerdown', 2, 160, 160);
    for (let step = 1; step <= 20; ++step) {
      send('pointermove', 1, 140 - 6 * step, 140 - 6 * step);
      send('pointermove', 2, 160 + 6 * step, 160 + 6 * step);
    }
    send('pointerup', 1, 20, 20);
    send('pointerup', 2, 280, 280);
  });
}

const size = (perPixel, [w, h]) => (h === undefined ? (w * perPixel).toFixed(1) : `${(w * perPixel).toFixed(1)} x ${(h * perPixel).toFixed(1)}`);

const site = await web.serve(path.resolve(values.site));
const browser = await web.launch();
const rows = [];
try {
  for (const [name, viewport] of VIEWPORTS) {
    const page = await web.open(browser, site.url, {...viewport, isMobile: true, hasTouch: true});
    await page.waitForSelector('body[data-state=running]');
    await web.newCar(page, `size${rows.length}`);  // a name of its own: the last tab saved its car
    const perPixel = () => page.$eval('#screen', (canvas) => canvas.getBoundingClientRect().width / 640);
    const fitted = await perPixel();
    await pinch(page);
    const zoomed = await perPixel();
    rows.push(`| ${name} | ${size(fitted, [20])} | ${size(fitted, [20, 20])} | ${size(fitted, [40, 20])} | ` +
              `${(zoomed / fitted).toFixed(2)} | ${size(zoomed, [20])} | ${size(zoomed, [20, 20])} | ${size(zoomed, [40, 20])} |`);
    await page.close();
  }
} finally {
  await web.quit(browser);
  await site.close();
}
console.log('| Viewport | Cell | Swatch | Tool button | Zoom | Cell zoomed | Swatch zoomed | Tool button zoomed |');
console.log('|---|---|---|---|---|---|---|---|');
for (const row of rows) console.log(row);
