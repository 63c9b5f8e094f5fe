// Offline, links and a failed load: after one visit the service worker keeps the site, so a
// reload with the server gone shows the menu and its cars; a car's link (#car=NAME.<base64url>)
// puts the same 450 bytes into cars in another browser, asking before it replaces one; a
// program that cannot be fetched is said so, with a way to try again.
import assert from 'node:assert/strict';
import {after, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
after(web.closeShared);
const run = (...args) => web.runFrames(options.frames, args);
const OLD = Buffer.from(Array.from({length: 450}, (_, i) => (i * 7 + Math.floor(i / 15)) % 16));

test('with the server gone, a reload after one visit shows the menu and its cars', async () => {
  const site = await web.serve(options.site);
  try {
    await web.withContext(async (browser) => {
      const page = await web.open(browser, site.url);
      await web.addFiles(page, web.scratchFile('KEPT.MAT', OLD));
      // The worker has kept the files once it is active.
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
          (registration) => Boolean(registration && registration.active)), {timeout: web.TIMEOUT});
      await site.close();
      // A bookmark of the page's own address (…/index.html) is served offline too.
      await page.goto(`${site.url}index.html`);
      await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu offline at index.html');
      await page.reload();
      await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu offline');
      await page.waitForSelector('body[data-state=running]');
      assert.deepEqual(await web.listedCars(page), ['KEPT.MAT']);
      assert.deepEqual(await web.downloaded(page, 'KEPT.MAT'), OLD);
      await web.keys(page, 'ArrowDown', 'Enter');
      await web.waitForFrame(page, web.expectedCanvas(run('--car', web.scratchFile('KEPT.MAT', OLD),
                                                          'menu', 'Down', 'Return')),
                             'the list with the car, offline');
    });
  } finally {
    await site.close();
  }
});

test('a car\'s link puts its 450 bytes into cars elsewhere, asking before a replace', async () => {
  const site = await web.serve(options.site);
  try {
    let link;
    await web.withContext(async (browser) => {
      const page = await web.open(browser, site.url);
      await web.addFiles(page, web.scratchFile('SHARED.MAT', OLD));
      // What "Copy link" puts on the clipboard, caught at the clipboard.
      await page.evaluate(() => {
        navigator.clipboard.writeText = (text) => { window.copied = text; return Promise.resolve(); };
      });
      await page.click('#cars button[aria-label="Copy link to SHARED.MAT"]');
      link = await page.waitForFunction(() => window.copied).then((handle) => handle.jsonValue());
    });
    const url = new URL(link);
    assert.equal(url.origin + url.pathname, site.url);
    assert.match(url.hash, /^#car=SHARED\.[A-Za-z0-9_-]{600}$/);
    await web.withContext(async (browser) => {
      const page = await web.open(browser, link);
      await page.waitForSelector('#shared');
      assert.match(await page.$eval('#shared', (offer) => offer.textContent), /^A car from a link: SHARED/);
      assert.deepEqual(await web.offered(page, 'SHARED.MAT'), OLD);
      await web.afterChange(page, () => page.click('#shared button'));  // Put in cars
      assert.deepEqual(await web.listedCars(page), ['SHARED.MAT']);
      assert.deepEqual(await web.downloaded(page, 'SHARED.MAT'), OLD);
      assert.equal(await page.evaluate(() => location.hash), '', 'the link is taken');
      // The same name again, other bytes: asked first, kept when the answer is no.
      const other = Buffer.from(OLD.map((colour) => 15 - colour));
      const asked = web.answerDialogs(page, () => false);
      await page.evaluate((hash) => { location.hash = hash; },
                          `#car=SHARED.${other.toString('base64url')}`);
      await page.waitForSelector('#shared');
      await page.click('#shared button');
      assert.deepEqual(asked, ['Replace the car SHARED.MAT?']);
      assert.deepEqual(await web.downloaded(page, 'SHARED.MAT'), OLD);
    });
  } finally {
    await site.close();
  }
});

// Links that hold no car, each with what its line must say; a valid car's data after them.
const CAR = Buffer.alloc(450, 7).toString('base64url');
const BROKEN_LINKS = [
  [`#car=%E0%A4%A.${CAR}`, /its car's name is not readable/],
  ['#car=', /no "\." between the car's name and its data/],
  [`#car=.${CAR}`, /it names none/],
  ['#car=x.@@@!', /its data has characters a car's link never has/],
  [`#car=x.${Buffer.alloc(450, 0xFB).toString('base64')}`, /characters a car's link never has/],
  ['#car=../evil.', /"\.\.\/evil" is no car file's name/],
  ['#car=con.mat.', /"con\.mat" is no car file's name/],
  [`#car=nul.${CAR}`, /NUL is the name of a device on DOS/],
  [`#car=toolongname.${CAR}`, /"toolongname" is no car file's name/],
  ['#car=x.', /its data is missing/],
  ['#car=x.A', /its data is not readable/],
  ['#car=CUT.AAAA', /its data is 3 bytes, a car's 450/],
  [`#car=x.${CAR}AA`, /its data is 451 bytes, a car's 450/],
];

test('a link that holds no car says what is wrong with it in one line, and nothing else changes',
     async () => {
       const site = await web.serve(options.site);
       try {
         await web.withContext(async (browser) => {
           // Opened with a broken link: the panel is set up all the same, and the site kept offline.
           const page = await web.open(browser, site.url + BROKEN_LINKS[0][0]);
           await page.waitForSelector('body[data-state=running]');
           await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
               (registration) => Boolean(registration && registration.active)), {timeout: web.TIMEOUT});
           const lines = () => page.$$eval('#messages p', (items) => items.map((item) => item.textContent));
           for (const [hash, says] of BROKEN_LINKS) {
             if (hash !== BROKEN_LINKS[0][0]) {
               await page.evaluate(() => document.getElementById('messages').replaceChildren());
               await page.evaluate((value) => { location.hash = value; }, hash);
             }
             await web.waitFor(async () => (await lines()).length > 0, `the line about ${hash}`);
             const said = await lines();
             assert.equal(said.length, 1, `${hash}: ${said.join(' / ')}`);
             assert.match(said[0], says, hash);
             assert.match(said[0], /^The link holds no car: .* \(it may be cut short, or changed on its way\)\.$/, hash);
             assert.equal(await page.$('#shared'), null, `${hash} offers nothing`);
           }
           // A name with a character a link part must escape (%) goes there and back.
           await page.evaluate((value) => { location.hash = value; }, `#car=${encodeURIComponent('50%')}.${CAR}`);
           await page.waitForSelector('#shared');
           assert.deepEqual(await web.offered(page, '50%.MAT'), Buffer.alloc(450, 7));
           assert.deepEqual(page.errors, []);
         });
       } finally {
         await site.close();
       }
     });

test('without the program (its code not had) the stored cars are listed to download',
     async () => {
       const site = await web.serve(options.site);
       try {
         await web.withContext(async (browser) => {
           // Cars stored by an earlier visit, as the page stores them (lower and upper case).
           const probe = await browser.newPage();
           await probe.goto(site.url + web.PROBE);
           await web.storeFiles(probe, {'/quardovin/cars/kept.mat': OLD,
                                        '/quardovin/cars/TWO.MAT': Buffer.alloc(450, 2),
                                        '/quardovin/cars/.hidden.mat': Buffer.alloc(450, 3),
                                        '/quardovin/cars/NOT83NAME.MAT': Buffer.alloc(450, 4)});
           await probe.close();
           site.fail('quardovin.wasm');
           const page = await browser.newPage();
           await page.goto(site.url);
           await page.waitForSelector('body[data-state=failed]', {timeout: web.TIMEOUT});
           await page.waitForSelector('body[data-listed]', {timeout: web.TIMEOUT});
           assert.equal(await page.$eval('#panel', (panel) => panel.classList.contains('later')), false);
           assert.deepEqual(await web.listedCars(page), ['KEPT.MAT', 'TWO.MAT']);
           assert.deepEqual(await web.downloaded(page, 'KEPT.MAT'), OLD);
           assert.deepEqual(await web.downloaded(page, 'TWO.MAT'), Buffer.alloc(450, 2));
           assert.equal(await page.$eval('#adding', (label) => label.hidden), true);
         });
       } finally {
         await site.close();
       }
     });

test('a program that cannot be fetched is said so, and Try again loads it', async () => {
  const site = await web.serve(options.site);
  try {
    await web.withContext(async (browser) => {
      const fine = site.fail('quardovin.wasm');
      const page = await browser.newPage();
      await page.setViewport(web.VIEWPORT);
      await page.goto(site.url);
      await page.waitForSelector('body[data-state=failed]', {timeout: web.TIMEOUT});
      assert.equal(await page.$eval('#failed', (box) => box.hidden), false);
      assert.match(await page.$eval('#failure', (line) => line.textContent),
                   /^The program could not be loaded: the server answered 404 for quardovin\.wasm\./);
      // The menu shown while the code came goes: no program answers it.
      assert.equal(await page.$eval('#screen', (canvas) => canvas.getContext('2d')
                       .getImageData(0, 0, canvas.width, canvas.height).data.some((byte) => byte !== 0)),
                   false, 'the canvas still shows a frame');
      fine();
      await page.click('#retry');
      await page.waitForSelector('body[data-shown]', {timeout: web.TIMEOUT});
      await web.waitForFrame(page, web.expectedCanvas(run('first')), 'the menu after Try again');
    });
  } finally {
    await site.close();
  }
});
