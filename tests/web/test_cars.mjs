// Cars kept in the browser: a new car painted with every tool and saved by EXIT equals the native
// program's file byte for byte, downloads as those bytes and outlives a reload and a browser
// restart; an added car file is listed, modified and saved under a new name; bad files are
// refused with nothing written; replacing and deleting ask first.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {after, before, test} from 'node:test';
import os from 'node:os';
import path from 'node:path';

import * as web from './web.mjs';

const options = web.options();
const saved = (...args) => web.runFrames(options.frames, ['--saved', ...args]);
const points = (clicks) => clicks.map(([x, y]) => `${x},${y}`);
// A car whose pictures hold all 16 colours and differ from the default car's.
const OLD = Buffer.from(Array.from({length: 450}, (_, i) => (i * 7 + Math.floor(i / 15)) % 16));
const POINTER = [200, 400];
// Every tool: painting, RESET, mirroring and both copies, with colours picked between them.
const EVERY_TOOL = [
  web.palettePoint(4), web.cellPoint(1, 3, 5), web.RESET, web.palettePoint(12),
  web.cellPoint(1, 3, 5), web.cellPoint(1, 4, 12), web.palettePoint(14), web.cellPoint(2, 15, 15),
  web.MIRROR, web.COPY_TO_RIGHT, web.palettePoint(9), web.cellPoint(2, 1, 1), web.COPY_TO_LEFT,
  web.palettePoint(13), web.cellPoint(2, 8, 3),
];

const site = web.serveForFile(options.site, {before, after});

test('a new car saved by EXIT is the native file, downloads as it and outlives restarts',
     async () => {
       const want = saved('editor', 'racer', ...POINTER, ...points(EVERY_TOOL));
       const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-web-'));
       try {
         await web.withBrowser(async (browser) => {
           const page = await web.open(browser, site().url);
           await web.newCar(page, 'racer');
           await web.move(page, ...POINTER);
           await web.click(page, ...EVERY_TOOL);
           await web.afterChange(page, () => web.click(page, web.EXIT));
           await web.waitForEnd(page);
           assert.equal(await page.$eval('#report', (report) => report.textContent), '');
           assert.deepEqual(await web.listedCars(page), ['RACER.MAT']);
           assert.deepEqual(await web.downloaded(page, 'RACER.MAT'), want);
           // Shown only once durable: IndexedDB holds it, and nothing waits in the stash.
           assert.deepEqual((await web.storedFiles(page)).get('/quardovin/cars/RACER.mat'), want);
           assert.deepEqual(await web.stashed(page), []);

           await page.reload();
           await page.waitForSelector('body[data-state=running]');
           assert.deepEqual(await web.listedCars(page), ['RACER.MAT']);
           assert.deepEqual(page.errors, []);
         }, profile);
         await web.withBrowser(async (browser) => {  // the same profile: a browser restart
           const page = await web.open(browser, site().url);
           await page.waitForSelector('body[data-state=running]');
           assert.deepEqual(await web.listedCars(page), ['RACER.MAT']);
           assert.deepEqual(await web.downloaded(page, 'RACER.MAT'), want);
         }, profile);
       } finally {
         fs.rmSync(profile, {recursive: true, force: true});
       }
     });

test('an added car file is listed, modified and saved under a new name', async () => {
  const file = web.scratchFile('OLD.MAT', OLD);
  const clicks = [web.palettePoint(2), web.cellPoint(1, 1, 1), web.cellPoint(2, 4, 9), web.MIRROR];
  const want = saved('modify', file, 'new1', ...POINTER, ...points(clicks));
  await web.withContext(async (browser) => {
  const page = await web.open(browser, site().url);
  const lines = await web.addFiles(page, file);
  assert.deepEqual(lines, [{text: 'OLD.MAT added.', refused: false}]);
  assert.deepEqual(await web.listedCars(page), ['OLD.MAT']);
  await page.reload();
  await page.waitForSelector('body[data-state=running]');
  await web.keys(page, 'ArrowDown', 'Enter', 'Enter');  // Modify existing cars, the first car
  await web.nameCar(page, 'new1');
  await web.move(page, ...POINTER);
  await web.click(page, ...clicks);
  await web.afterChange(page, () => web.click(page, web.EXIT));
  assert.deepEqual(await web.listedCars(page), ['NEW1.MAT', 'OLD.MAT']);
  assert.deepEqual(await web.downloaded(page, 'NEW1.MAT'), want);
  assert.deepEqual(await web.downloaded(page, 'OLD.MAT'), OLD, 'the old car stays as it was');
  });
});

test('files that are no car files are refused and nothing is written', async () => {
  const cases = [
    // name, bytes, what the refusal names
    ['TOOLONGNAME.MAT', OLD, 'DOS name'],
    ['my car.mat', OLD, 'DOS name'],
    ['car.txt', OLD, 'DOS name'],
    ['SHORT.MAT', OLD.subarray(0, 449), '449 bytes'],
    ['EMPTY.MAT', Buffer.alloc(0), '0 bytes'],
    // DOS opens a device for these names, whatever the extension: no file could have them.
    ['CON.MAT', OLD, 'CON is the name of a device'],
    ['nul.mat', OLD, 'NUL is the name of a device'],
    ['COM1.MAT', OLD, 'COM1 is the name of a device'],
  ];
  await web.withContext(async (browser) => {
  const page = await web.open(browser, site().url);
  await page.waitForSelector('body[data-state=running]');
  for (const [name, bytes, reason] of cases) {
    const lines = await web.addFiles(page, web.scratchFile(name, bytes));
    assert.equal(lines.length, 1, name);
    assert.ok(lines[0].refused && lines[0].text.startsWith(`${name} was not added`) &&
                  lines[0].text.includes(reason),
              `${name}: ${lines[0].text}`);
  }
  assert.deepEqual(await web.listedCars(page), []);
  assert.deepEqual([...(await web.storedFiles(page)).keys()], []);
  assert.deepEqual(await web.stashed(page), []);
  // A good file among bad ones is added alone.
  const lines = await web.addFiles(page, web.scratchFile('x y.mat', OLD),
                                   web.scratchFile('GOOD.MAT', OLD));
  assert.deepEqual(lines.map((line) => line.refused), [true, false]);
  assert.deepEqual([...(await web.storedFiles(page)).keys()], ['/quardovin/cars/GOOD.MAT']);
  });
});

test('every car comes out in one zip ("Download all") and goes back in from it', async () => {
  await web.withContext(async (browser) => {
    const page = await web.open(browser, site().url);
    await page.waitForSelector('body[data-state=running]');
    // Names of every length, digits among them (0 too).
    const cars = {'A.MAT': OLD, 'B0.MAT': Buffer.alloc(450, 1), 'CAR2024.MAT': Buffer.alloc(450, 15),
                  'EIGHT8CH.MAT': Buffer.from(OLD.map((colour) => 15 - colour))};
    await web.addFiles(page, ...Object.entries(cars).map(([name, bytes]) => web.scratchFile(name, bytes)));
    assert.equal(await page.$eval('#all a', (link) => link.textContent), 'Download all 4 cars (cars.zip)');
    const zip = Buffer.from(await page.$eval('#all a[download="cars.zip"]', async (link) => {
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      return btoa(String.fromCharCode(...bytes));
    }), 'base64');
    // A zip any tool reads: the car files by name, each its bytes.
    const file = web.scratchFile('cars.zip', zip);
    const listing = execFileSync('python3', ['-c', `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist(): print(i.filename, z.read(i).hex())`, file]).toString().trim().split('\n');
    assert.deepEqual(listing, Object.entries(cars).map(([name, bytes]) => `${name} ${bytes.toString('hex')}`));
    // All deleted, then put back from the zip.
    web.answerDialogs(page, () => true);
    for (const name of Object.keys(cars))
      await web.afterChange(page, () => page.click(`#cars button[aria-label="Delete ${name}"]`));
    assert.deepEqual(await web.listedCars(page), []);
    const lines = await web.addFiles(page, file);
    assert.deepEqual(lines.map((line) => line.text),
                     Object.keys(cars).map((name) => `${name} added from cars.zip.`));
    assert.deepEqual(await web.listedCars(page), Object.keys(cars));
    for (const [name, bytes] of Object.entries(cars))
      assert.deepEqual(await web.downloaded(page, name), bytes, name);
    // A zip of another tool, packed, with a folder and a file that is no car: the car goes in.
    const packed = web.scratchFile('packed.zip', Buffer.alloc(0));
    execFileSync('python3', ['-c', `import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('cars/', b'')
    z.writestr('cars/NEW.MAT', bytes(range(16)) * 28 + bytes(2))
    z.writestr('cars/readme.txt', b'not a car')`, packed]);
    const more = await web.addFiles(page, packed);
    assert.deepEqual(more.map((line) => [line.text.split(' ')[0], line.refused]).sort(),
                     [['NEW.MAT', false], ['readme.txt', true]]);
    assert.deepEqual(await web.downloaded(page, 'NEW.MAT'),
                     Buffer.concat([Buffer.from(Array.from({length: 16 * 28}, (_, i) => i % 16)), Buffer.alloc(2)]));
  });
});

test('a car is replaced or deleted only after the question is answered yes', async () => {
  await web.withContext(async (browser) => {
  const page = await web.open(browser, site().url);
  let yes = false;
  const asked = web.answerDialogs(page, () => yes);
  await web.addFiles(page, web.scratchFile('OLD.MAT', OLD));
  const other = Buffer.from(OLD.map((colour) => 15 - colour));
  // The same name in other letters is the same car, as the program matches names.
  const newer = web.scratchFile('old.mat', other);
  assert.deepEqual(await web.addFiles(page, newer),
                   [{text: 'OLD.MAT kept as it was.', refused: false}]);
  assert.deepEqual(await web.downloaded(page, 'OLD.MAT'), OLD);
  yes = true;
  assert.deepEqual(await web.addFiles(page, newer),
                   [{text: 'OLD.MAT replaced.', refused: false}]);
  assert.deepEqual(await web.listedCars(page), ['OLD.MAT']);
  assert.deepEqual(await web.downloaded(page, 'OLD.MAT'), other);
  assert.deepEqual([...(await web.storedFiles(page)).entries()],
                   [['/quardovin/cars/old.mat', other]]);

  yes = false;
  await web.afterChange(page, () => page.click('#cars button[aria-label^="Delete"]'));
  assert.deepEqual(await web.listedCars(page), ['OLD.MAT']);
  yes = true;
  await web.afterChange(page, () => page.click('#cars button[aria-label^="Delete"]'));
  assert.deepEqual(await web.listedCars(page), []);
  assert.deepEqual([...(await web.storedFiles(page)).keys()], []);
  assert.deepEqual(asked, ['Replace the car OLD.MAT?', 'Replace the car OLD.MAT?',
                           'Delete the car OLD.MAT?', 'Delete the car OLD.MAT?']);
  });
});

test('a large file or a longer one is read as the car it starts with, and nothing else is lost',
     async () => {
       // 200 KB of another program's .mat: its first 450 bytes are the car the program would read.
       const big = Buffer.from(Array.from({length: 200 * 1024}, (_, i) => (i * 31 + (i >> 9)) & 0xFF));
       const longer = Buffer.concat([OLD, Buffer.from([7])]);
       await web.withContext(async (browser) => {
         const page = await web.open(browser, site().url);
         await page.waitForSelector('body[data-state=running]');
         const lines = await web.addFiles(page, web.scratchFile('BIG.MAT', big),
                                          web.scratchFile('LONGER.MAT', longer));
         assert.deepEqual(lines, [
           {text: 'BIG.MAT added (its first 450 bytes, the car; the 204350 after them are left ' +
                  'out, as the program reads none of them).', refused: false},
           {text: 'LONGER.MAT added (its first 450 bytes, the car; the 1 after them are left ' +
                  'out, as the program reads none of them).', refused: false},
         ]);
         assert.deepEqual(await web.downloaded(page, 'BIG.MAT'), big.subarray(0, 450));
         assert.deepEqual(await web.downloaded(page, 'LONGER.MAT'), OLD);
         // The next car saved is kept too.
         await page.reload();
         await page.waitForSelector('body[data-state=running]');
         await web.newCar(page, 'after');
         await web.afterChange(page, () => web.click(page, web.cellPoint(1, 2, 2), web.EXIT));
         await page.reload();
         await page.waitForSelector('body[data-state=running]');
         assert.deepEqual(await web.listedCars(page), ['AFTER.MAT', 'BIG.MAT', 'LONGER.MAT']);
         assert.deepEqual(await web.downloaded(page, 'AFTER.MAT'),
                          saved('editor', 'after', 2, 2, points([web.cellPoint(1, 2, 2)])[0]));
         assert.deepEqual(page.errors, []);
       });
     });

test('a car replaced by one of the same name and case stays replaced after a reload', async () => {
  await web.withContext(async (browser) => {
    const page = await web.open(browser, site().url);
    web.answerDialogs(page, () => true);
    const other = Buffer.from(OLD.map((colour) => (colour + 5) % 16));
    await web.addFiles(page, web.scratchFile('SAME.MAT', OLD));
    assert.deepEqual(await web.addFiles(page, web.scratchFile('SAME.MAT', other)),
                     [{text: 'SAME.MAT replaced.', refused: false}]);
    await page.reload();
    await page.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(page), ['SAME.MAT']);
    assert.deepEqual(await web.downloaded(page, 'SAME.MAT'), other);
    assert.deepEqual((await web.storedFiles(page)).get('/quardovin/cars/SAME.MAT'), other);
  });
});

test('two tabs saving cars keep each other\'s', async () => {
  await web.withContext(async (browser) => {
    const first = await web.open(browser, site().url);
    const second = await web.open(browser, site().url);
    await first.waitForSelector('body[data-state=running]');
    await second.waitForSelector('body[data-state=running]');
    for (const [page, name] of [[second, 'bee'], [first, 'ay']]) {
      await page.bringToFront();
      await web.newCar(page, name);
      await web.afterChange(page, () => web.click(page, web.cellPoint(1, 1, 1), web.EXIT));
    }
    assert.deepEqual([...(await web.storedFiles(first)).keys()].sort(),
                     ['/quardovin/cars/AY.mat', '/quardovin/cars/BEE.mat']);
    await first.reload();
    await first.waitForSelector('body[data-state=running]');
    assert.deepEqual(await web.listedCars(first), ['AY.MAT', 'BEE.MAT']);
  });
});
