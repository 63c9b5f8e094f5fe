// The page's pure modules, in node without a browser (web_page_modules): the free name of a second
// car of one name, the stash's lines and what a gone tab's line does to a stored car, share links
// read, the cars of stored records listed as the program lists them, and zips of car files.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {readCarLink} from '../../hosts/web/page/links.js';
import {carsOfRecords, freeName, isCarFileName} from '../../hosts/web/page/names.js';
import {differences, lineAction} from '../../hosts/web/page/stash.js';
import {unzipFiles, zipFiles} from '../../hosts/web/page/zip.js';

const bytes = (value) => new Uint8Array(450).fill(value);

test('a second car of one name is NAME2, NAME3 ..., cut to keep 8 letters', () => {
  const cases = [
    // [path, names taken (upper case), the free name]
    ['cars/A.mat', ['A.MAT'], 'cars/A2.mat'],
    ['cars/AB.mat', ['AB.MAT', 'AB2.MAT'], 'cars/AB3.mat'],
    ['cars/ABC.MAT', ['ABC.MAT'], 'cars/ABC2.MAT'],
    ['cars/CAR0.mat', ['CAR0.MAT'], 'cars/CAR02.mat'],
    ['cars/FIVE5.mat', ['FIVE5.MAT'], 'cars/FIVE52.mat'],
    ['cars/SIX666.mat', ['SIX666.MAT'], 'cars/SIX6662.mat'],
    ['cars/SEVEN77.mat', ['SEVEN77.MAT'], 'cars/SEVEN772.mat'],
    ['cars/EIGHT8CH.mat', ['EIGHT8CH.MAT'], 'cars/EIGHT8C2.mat'],
    ['cars/EIGHT8CH.mat', ['EIGHT8CH.MAT', ...[2, 3, 4, 5, 6, 7, 8, 9].map((n) => `EIGHT8C${n}.MAT`)],
     'cars/EIGHT810.mat'],
    ['cars/bee.mat', ['BEE.MAT', 'BEE2.MAT'], 'cars/bee3.mat'],  // taken whatever the case
  ];
  for (const [path, taken, free] of cases) {
    const name = freeName(path, new Set(taken));
    assert.equal(name, free, path);
    assert.ok(name.split('/').pop().split('.')[0].length <= 8, `${name}: 8 letters at most`);
  }
});

test('a line of a gone tab is stored only over the car it replaced, or where none is', () => {
  const [a, b, c] = [bytes(1), bytes(2), bytes(3)];
  const cases = [
    // [line, stored bytes (undefined: none), action]
    [{bytes: a, base: null}, undefined, 'put'],       // a new car, nothing there
    [{bytes: a, base: null}, a, 'none'],              // there already
    [{bytes: a, base: null}, b, 'copy'],              // another car took the name meanwhile
    [{bytes: a, base: b}, b, 'put'],                  // a change of the car it replaced
    [{bytes: a, base: b}, c, 'copy'],                 // that car changed since: both kept
    [{bytes: a, base: b}, undefined, 'put'],          // deleted elsewhere: the change stays
    [{bytes: null, base: b}, b, 'remove'],            // deleted as it was seen
    [{bytes: null, base: b}, c, 'none'],              // changed since: it stays
    [{bytes: null, base: b}, undefined, 'none'],      // gone already
    [{bytes: a}, undefined, 'put'],                   // an older page's line: nothing there
    [{bytes: a}, b, 'copy'],                          // ... over a car: both kept
    [{bytes: null}, b, 'none'],                       // ... a deletion not known to be of it
  ];
  for (const [line, stored, action] of cases)
    assert.equal(lineAction(line, stored), action, JSON.stringify({line, stored}));
});

test('the stash holds what a folder has that the store does not, with the car each replaced', () => {
  const [a, b, c] = [bytes(1), bytes(2), bytes(3)];
  const durable = new Map([['cars/SAME.mat', a], ['cars/CHANGED.mat', a], ['cars/GONE.mat', b],
                           ['cars/.quardovin-x.tmp', c]]);
  const now = new Map([['cars/SAME.mat', a], ['cars/CHANGED.mat', b], ['cars/NEW.mat', c],
                       ['cars/.quardovin-y.tmp', c]]);
  const byPanel = differences(now, durable, () => true), byProgram = differences(now, durable, () => false);
  assert.deepEqual(Object.keys(byPanel).sort(), ['cars/CHANGED.mat', 'cars/GONE.mat', 'cars/NEW.mat']);
  assert.deepEqual(byPanel['cars/CHANGED.mat'], {bytes: b, base: a});
  assert.deepEqual(byProgram['cars/CHANGED.mat'], {bytes: b, base: null}, 'the program makes new cars');
  assert.deepEqual(byPanel['cars/NEW.mat'], {bytes: c, base: null});
  assert.deepEqual(byPanel['cars/GONE.mat'], {bytes: null, base: b});
});

test('a share link is a car, or one line saying what is wrong with it', () => {
  const dosName = (name) => /^[A-Za-z0-9!#$%&'()\-@^_`{}~]{1,8}\.MAT$/.test(name);
  const car = Buffer.alloc(450, 7).toString('base64url');
  assert.equal(readCarLink('', dosName), null);
  assert.equal(readCarLink('#other', dosName), null);
  assert.deepEqual(readCarLink(`#car=bee.${car}`, dosName), {car: {dosName: 'BEE.MAT', bytes: new Uint8Array(450).fill(7)}});
  assert.equal(readCarLink(`#car=${encodeURIComponent('a%#')}.${car}`, dosName).car.dosName, 'A%#.MAT');
  const problems = [
    ['#car=', /no "\."/], [`#car=%E0%A4%A.${car}`, /not readable/], [`#car=.${car}`, /names none/],
    [`#car=aux.${car}`, /AUX is the name of a device/], ['#car=../evil.', /"\.\.\/evil" is no car file's name/],
    ['#car=con.mat.', /"con\.mat" is no car/], ['#car=x.', /data is missing/], ['#car=x.@@@!', /characters/],
    [`#car=x.${Buffer.alloc(450, 0xFB).toString('base64')}`, /characters/], ['#car=x.A', /not readable/],
    ['#car=x.AAAA', /3 bytes, a car's 450/], [`#car=x.${car}AA`, /451 bytes/],
  ];
  for (const [hash, says] of problems) {
    const read = readCarLink(hash, dosName);
    assert.match(read.problem, says, hash);
    assert.match(read.problem, /\(it may be cut short, or changed on its way\)\.$/, hash);
  }
});

test('stored records list their cars as the program lists them', () => {
  const records = {keys: [], values: []};
  const add = (key, value) => { records.keys.push(key); records.values.push(value); };
  add('/quardovin/cars', {mode: 0o40777});
  add('/quardovin/cars/.quardovin-1.tmp', {contents: bytes(9)});
  add('/quardovin/cars/BEE.MAT', {contents: bytes(1)});
  add('/quardovin/cars/Zed.Mat', {contents: bytes(2)});
  add('/quardovin/cars/bee.mat', {contents: bytes(3)});  // after BEE.MAT in byte order: BEE.MAT wins
  add('/quardovin/cars/long name.mat', {contents: bytes(4)});
  add('/quardovin/cars/NINELETTR.MAT', {contents: bytes(5)});
  add('/quardovin/cars/car.txt', {contents: bytes(6)});
  add('/quardovin/cars/sub/IN.MAT', {contents: bytes(7)});
  add('/quardovin/other/OUT.MAT', {contents: bytes(8)});
  add('/quardovin/cars/A0.mat', {contents: bytes(0)});
  assert.deepEqual(carsOfRecords(records), [['A0.MAT', bytes(0)], ['BEE.MAT', bytes(1)], ['ZED.MAT', bytes(2)]]);
  for (const [name, is] of [['A.MAT', true], ['a.mat', true], ['EIGHT8CH.MAT', true], ["_-!#$%&'.MAT", true],
                            ['NINELETTR.MAT', false], ['A.MATS', false], ['A B.MAT', false], ['.MAT', false]])
    assert.equal(isCarFileName(name), is, name);
});

test('a zip of car files is one any zip tool reads, and reads back', async () => {
  const files = [['A.MAT', bytes(1)], ['CAR0.MAT', Uint8Array.from({length: 450}, (_, i) => i % 16)]];
  const zip = new Uint8Array(await zipFiles(files, new Date(2024, 0, 2, 3, 4, 6)).arrayBuffer());
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quardovin-zip-')), 'cars.zip');
  fs.writeFileSync(file, zip);
  const listing = execFileSync('python3', ['-c', `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist(): print(i.filename, i.date_time, z.read(i).hex())`, file]).toString().trim().split('\n');
  fs.rmSync(path.dirname(file), {recursive: true});
  assert.deepEqual(listing, files.map(([name, data]) => `${name} (2024, 1, 2, 3, 4, 6) ${Buffer.from(data).toString('hex')}`));
  assert.deepEqual((await unzipFiles(zip)).map(({name, bytes: data}) => [name, data]), files);
  const broken = zip.slice(0, zip.length - 30);
  await assert.rejects(unzipFiles(broken), /no zip archive|damaged/);
  const corrupted = zip.slice();
  corrupted[40] ^= 1;  // a byte of A.MAT's data: its CRC no longer matches
  await assert.rejects(unzipFiles(corrupted), /A\.MAT in it is damaged/);
});
