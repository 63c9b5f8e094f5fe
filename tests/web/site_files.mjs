// The site as built, checked as files (no browser): within its size budget, as a property (every
// file once, gzipped, at most 100 KB, and at most 150 KB as tools/serve_site.py sends it; the
// benchmarks measure it, this keeps it from growing past the budget unseen), and whole: every
// compressed copy its file's bytes, and the service worker's version the digest of the files it
// keeps (hosts/web/finish_site.py), so that a build that changed a file made them again.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {parseArgs} from 'node:util';
import zlib from 'node:zlib';

import {siteSizes} from './web.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}}, strict: false});
const site = path.resolve(values.site);
const KB = 1024;
const BUDGET = {gzip: 100 * KB, served: 150 * KB};

test('the site, every file once, is within its budget gzipped and as the README\'s server sends it', () => {
  const files = siteSizes(site);
  assert.ok(files['index.html'] && files['quardovin.wasm'], 'a site with its page and its code');
  for (const [what, budget] of Object.entries(BUDGET)) {
    const total = Object.values(files).reduce((sum, size) => sum + size[what], 0);
    const sizes = Object.entries(files).map(([name, size]) => `${name} ${(size[what] / KB).toFixed(1)} KB`);
    assert.ok(total <= budget, `${(total / KB).toFixed(1)} KB ${what}, over ${budget / KB} KB: ` +
                               sizes.join(', '));
  }
});

test('every compressed copy is its file, and the worker\'s version is the digest of its files', () => {
  const names = fs.readdirSync(site).filter((name) => !/\.(gz|br|map)$/.test(name));
  for (const name of names) {
    const data = fs.readFileSync(path.join(site, name));
    assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(site, `${name}.gz`))).equals(data),
              `${name}.gz is not ${name}`);
    assert.ok(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, `${name}.br`))).equals(data),
              `${name}.br is not ${name}`);
  }
  const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const version = /const VERSION = '([0-9a-f]{16})'/.exec(worker)?.[1];
  const kept = JSON.parse(/const FILES = (\[[^\]]*\])/.exec(worker)[1].replace(/'/g, '"'))
                   .map((file) => (file === './' ? 'index.html' : file));
  const digest = crypto.createHash('sha256');
  for (const name of kept) digest.update(Buffer.concat([Buffer.from(`${name}\0`), fs.readFileSync(path.join(site, name))]));
  assert.equal(version, digest.digest('hex').slice(0, 16), 'the service worker\'s version');
});
