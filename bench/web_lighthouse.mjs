// Lighthouse (from npm, pinned in package.json) on the page in Debian's headless Chromium, mobile
// and desktop, the site served by the README's server (tools/serve_site.py): the four scores and
// the layout shift, and what each audit that missed found.
//   node bench/web_lighthouse.mjs --site build/web/site --runs 3 --out lighthouse.json
import fs from 'node:fs';
import path from 'node:path';
import {parseArgs} from 'node:util';

import lighthouse, {desktopConfig} from 'lighthouse';

import * as web from '../tests/web/web.mjs';
import {serveSite} from './web_measure.mjs';

const {values} = parseArgs({options: {site: {type: 'string'}, runs: {type: 'string', default: '3'},
                                      out: {type: 'string'}}});
const site = path.resolve(values.site);
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

// One Lighthouse run of the page as a first visit (Lighthouse clears the site's storage first).
async function audit(url, formFactor) {
  return web.withBrowser(async (browser) => {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const result = await lighthouse(url, {port, output: 'json', logLevel: 'error',
                                          onlyCategories: CATEGORIES},
                                    formFactor === 'desktop' ? desktopConfig : undefined);
    const lhr = result.lhr;
    const scores = Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(lhr.categories[c].score * 100)]));
    const missed = [];
    for (const category of CATEGORIES) {
      for (const ref of lhr.categories[category].auditRefs) {
        const a = lhr.audits[ref.id];
        if (ref.weight > 0 && a.score !== null && a.score < 1)
          missed.push({category, id: a.id, score: a.score, value: a.displayValue ?? ''});
      }
    }
    return {scores, cls: lhr.audits['cumulative-layout-shift'].numericValue,
            lcp: lhr.audits['largest-contentful-paint'].numericValue,
            tbt: lhr.audits['total-blocking-time'].numericValue, missed,
            lighthouse: lhr.lighthouseVersion, chromium: lhr.environment.hostUserAgent};
  }, undefined, {pipe: false});
}

const server = await serveSite(site);
const result = {runs: []};
try {
  for (let run = 0; run < Number(values.runs); ++run) {
    result.runs.push({mobile: await audit(server.url, 'mobile'), desktop: await audit(server.url, 'desktop')});
    console.log(`lighthouse run ${run + 1} of ${values.runs} done`);
  }
} finally {
  await server.close();
}
fs.writeFileSync(values.out, JSON.stringify(result, null, 1));
