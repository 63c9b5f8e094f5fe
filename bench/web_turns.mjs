// Builds of the site measured by turns in one run, each beside the blank page of the same turns:
// the load to the first frame (and to the program's own) in a new tab, and a first and a repeat
// visit on DevTools' Fast 3G and unthrottled. How each step of the page was weighed against the build before it
// (bench/README.md). A site is served by tools/serve_site.py, or as it is by a plain static file
// server where its folder is written plain:FOLDER (python3 -m http.server sends no copy).
//   node bench/web_turns.mjs --rounds 5 --out turns.json before=DIR after=DIR
import fs from 'node:fs';
import path from 'node:path';
import {parseArgs} from 'node:util';

import * as web from '../tests/web/web.mjs';
import * as m from './web_measure.mjs';

const {values, positionals} = parseArgs({allowPositionals: true,
                                         options: {rounds: {type: 'string', default: '5'},
                                                   loads: {type: 'string', default: '3'},
                                                   out: {type: 'string'}}});
const rounds = Number(values.rounds), loads = Number(values.loads);
const builds = positionals.map((arg) => {
  const [name, folder] = arg.split('=');
  const plain = folder.startsWith('plain:');
  return {name, plain, site: path.resolve(plain ? folder.slice(6) : folder)};
});
if (builds.length === 0) throw new Error('usage: web_turns.mjs [--rounds N] NAME=SITE...');

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const blankDir = m.pageFolder(builds[0].site, 'blank', m.BLANK);
const servers = {blank: await web.serve(blankDir, '/blank/')};
for (const build of builds) {
  servers[build.name] = build.plain ? {...(await web.serve(build.site, '/site/')), site: true}
                                    : await m.serveSite(build.site);
}
const names = ['blank', ...builds.map((build) => build.name)];
const result = {rounds: [], builds};
try {
  for (let round = 0; round < rounds; ++round) {
    const sample = Object.fromEntries(names.map((name) => [name, {load: [], loadProgram: [], visits: {}}]));
    await web.withBrowser(async (browser) => {
      for (const name of names) await m.loadTimes(browser, servers[name].url);  // not counted
      for (let i = 0; i < loads; ++i) {
        for (const name of names) {
          const {first, program} = await m.loadTimes(browser, servers[name].url);
          sample[name].load.push(first);
          sample[name].loadProgram.push(program);
        }
      }
    });
    for (const [network, conditions] of [['fast3g', m.FAST_3G], ['local', null]]) {
      for (const name of names) {
        const visit = await m.visits(servers[name], conditions);
        sample[name].visits[network] = visit;
      }
    }
    result.rounds.push(sample);
    console.log(`round ${round + 1} of ${rounds} done`);
  }
} finally {
  for (const server of Object.values(servers)) await server.close();
  fs.rmSync(blankDir, {recursive: true, force: true});
}
if (values.out) fs.writeFileSync(values.out, JSON.stringify(result, null, 1));

// Each build's figures as ratios to the blank page of the same round: median (least – most).
const show = (list) => `${median(list).toFixed(2)} x (${Math.min(...list).toFixed(2)} – ` +
                       `${Math.max(...list).toFixed(2)})`;
// The first frame, and the program's own (the same in a build that shows no frame before it).
const figures = [
  ['load in a new tab', (s) => median(s.load)],
  ['Fast 3G, first visit', (s) => s.visits.fast3g.first],
  ['Fast 3G, repeat visit', (s) => s.visits.fast3g.repeat],
  ['127.0.0.1, first visit', (s) => s.visits.local.first],
  ['127.0.0.1, repeat visit', (s) => s.visits.local.repeat],
  ['the program\'s own frame: load in a new tab', (s) => median(s.loadProgram)],
  ['the program\'s own frame: Fast 3G, first visit', (s) => s.visits.fast3g.firstProgram],
  ['the program\'s own frame: Fast 3G, repeat visit', (s) => s.visits.fast3g.repeatProgram],
  ['the program\'s own frame: 127.0.0.1, first visit', (s) => s.visits.local.firstProgram],
  ['the program\'s own frame: 127.0.0.1, repeat visit', (s) => s.visits.local.repeatProgram],
];
console.log(`| / blank page | ${builds.map((build) => build.name).join(' | ')} | blank page |`);
console.log(`| --- | ${builds.map(() => '---').join(' | ')} | --- |`);
for (const [label, figure] of figures) {
  const cells = builds.map((build) => show(result.rounds.map(
      (r) => figure(r[build.name]) / figure(r.blank))));
  const blank = median(result.rounds.map((r) => figure(r.blank)));
  console.log(`| ${label} | ${cells.join(' | ')} | ${blank.toFixed(1)} ms |`);
}
