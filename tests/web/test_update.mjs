// A new version of the site: the service worker fetches it when the page is visited, but a tab
// open on the old version keeps running it (its drawing goes on); the next start, once no tab
// runs the old one, is the new version, all of its files of one version.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
after(web.closeShared);

test('a new version is taken at the next start, never in a running tab', async () => {
  // A copy of the site to change while it is served.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-site-'));
  for (const name of fs.readdirSync(options.site))
    fs.copyFileSync(path.join(options.site, name), path.join(copy, name));
  const site = await web.serve(copy);
  const version = (page) => page.evaluate(() => document.documentElement.dataset.version ?? 'first');
  try {
    await web.withContext(async (browser) => {
      let page = await web.open(browser, site.url);
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
          (registration) => Boolean(registration && registration.active)), {timeout: web.TIMEOUT});
      await web.newCar(page, 'old');
      // The site changes: its page says so, and the worker names another version.
      const index = path.join(copy, 'index.html'), worker = path.join(copy, 'sw.js');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<html lang="en">',
                                                                     '<html lang="en" data-version="second">'));
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/,
                                                                       "const VERSION = 'second'"));
      // Another tab's visit finds it and keeps it aside; both tabs still run the first version.
      const other = await web.open(browser, site.url);
      assert.equal(await version(other), 'first');
      await other.waitForFunction(() => navigator.serviceWorker.getRegistration().then(
          (registration) => Boolean(registration && registration.waiting)), {timeout: web.TIMEOUT});
      await other.close();
      await page.bringToFront();
      // The running tab says a new version starts next time.
      await page.waitForSelector('#update:not([hidden])', {timeout: web.TIMEOUT});
      await web.click(page, web.palettePoint(4), web.cellPoint(1, 1, 1));
      await web.waitFor(() => page.evaluate(() => document.body.dataset.journal), 'the drawing going on');
      assert.equal(await version(page), 'first');
      await web.afterChange(page, () => web.click(page, web.EXIT));
      await web.closeTab(page);
      // No tab runs the first version now: the next start is the second.
      page = await web.waitFor(async () => {
        const next = await web.open(browser, site.url);
        if (await version(next) === 'second') return next;
        await next.close();
        return null;
      }, 'the second version');
      await page.waitForSelector('body[data-state=running]');
      assert.deepEqual(await web.listedCars(page), ['OLD.MAT']);
    });
  } finally {
    await site.close();
    fs.rmSync(copy, {recursive: true, force: true});
  }
});
