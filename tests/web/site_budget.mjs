// The site within its budget, as a property: every file once, gzipped, at most 100 KB, and at most
// 150 KB as tools/serve_site.py sends it (bench/README.md measures it; this keeps it from growing
// past the budget unseen). A file that goes over it is named with its size.
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {parseArgs} from 'node:util';

import {siteSizes} from './web.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}}, strict: false});
const KB = 1024;
const BUDGET = {gzip: 100 * KB, served: 150 * KB};

test('the site, every file once, is within its budget gzipped and as the README\'s server sends it', () => {
  const files = siteSizes(path.resolve(values.site));
  assert.ok(files['index.html'] && files['quardovin.wasm'], 'a site with its page and its code');
  for (const [what, budget] of Object.entries(BUDGET)) {
    const total = Object.values(files).reduce((sum, size) => sum + size[what], 0);
    const sizes = Object.entries(files).map(([name, size]) => `${name} ${(size[what] / KB).toFixed(1)} KB`);
    assert.ok(total <= budget, `${(total / KB).toFixed(1)} KB ${what}, over ${budget / KB} KB: ` +
                               sizes.join(', '));
  }
});
