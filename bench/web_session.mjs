// A whole session of the page recorded, to hold two builds of the site side by side: a new car
// named with keys, painted with every tool and saved by EXIT, then copied from the list and saved
// again, in headless Chromium with a mouse; each frame the canvas shows after each step (its
// SHA-256) and the bytes of each car saved. Two builds that give the same program give the same
// lines: `cmp` them.
//   node bench/web_session.mjs --site build/web/site > after.txt
import crypto from 'node:crypto';
import path from 'node:path';
import {parseArgs} from 'node:util';

import * as web from '../tests/web/web.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}}});
const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const EVERY_TOOL = [
  web.palettePoint(4), web.cellPoint(1, 3, 5), web.RESET, web.palettePoint(12), web.cellPoint(1, 3, 5),
  web.cellPoint(1, 4, 12), web.palettePoint(14), web.cellPoint(2, 15, 15), web.MIRROR, web.COPY_TO_RIGHT,
  web.palettePoint(9), web.cellPoint(2, 1, 1), web.COPY_TO_LEFT, web.palettePoint(13), web.cellPoint(2, 8, 3),
  web.palettePoint(0), web.palettePoint(15), web.cellPoint(1, 15, 1)];

const site = await web.serve(path.resolve(values.site));
const browser = await web.launch();
const lines = [];
// The frame shown once it stops changing after a step.
async function frame(page, what) {
  let last = null;
  const seen = await web.waitFor(async () => {
    const now = hash(await web.canvasColours(page));
    const steady = now === last;
    last = now;
    return steady && now;
  }, what);
  lines.push(`${what} ${seen}`);
}
try {
  const page = await web.open(browser, site.url);
  await page.waitForSelector('body[data-state=running]');
  await frame(page, 'menu');
  for (const key of ['ArrowDown', 'ArrowUp', 'Enter']) {
    await web.keys(page, key);
    await frame(page, `key ${key}`);
  }
  for (const key of ['a', 'B', '7', 'Backspace', 'x', '0']) {
    await web.keys(page, key);
    await frame(page, `name key ${key}`);
  }
  await web.keys(page, 'Enter');
  await page.waitForSelector('body[data-screen=editor]');
  await web.move(page, 200, 400);
  await frame(page, 'editor');
  for (const point of EVERY_TOOL) {
    await web.click(page, point);
    await frame(page, `click ${point}`);
  }
  await web.afterChange(page, () => web.click(page, web.EXIT));
  await web.waitForEnd(page);
  for (const name of await web.listedCars(page)) lines.push(`car ${name} ${hash(await web.downloaded(page, name))}`);
  await page.click('#again');
  await page.waitForSelector('body[data-state=running]');
  for (const key of ['ArrowDown', 'Enter', 'Enter']) {
    await web.keys(page, key);
    await frame(page, `copy key ${key}`);
  }
  await page.keyboard.type('copy1');
  await web.keys(page, 'Enter');
  await page.waitForSelector('body[data-screen=editor]');
  await web.move(page, 300, 420);
  await web.click(page, web.palettePoint(2), web.cellPoint(2, 7, 7));
  await frame(page, 'copy painted');
  await web.afterChange(page, () => web.click(page, web.EXIT));
  await web.waitForEnd(page);
  for (const name of await web.listedCars(page)) lines.push(`car ${name} ${hash(await web.downloaded(page, name))}`);
} finally {
  await web.quit(browser);
  await site.close();
}
console.log(lines.join('\n'));
