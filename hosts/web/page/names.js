// The names of the folder the program sees: where its cars are, which files are the program's
// hidden temporaries, and a free name for a second car of one name.

export const SCREEN_W = 640;
export const SCREEN_H = 480;
export const CAR_BYTES = 450;  // a car file: two pictures of 15 x 15 cells
export const MOUNT = '/quardovin';  // the program's current directory, kept in IndexedDB
export const CARS = 'cars';
// Device names: DOS opens the device, never a file, for any of these with any extension.
export const DEVICES = /^(CON|PRN|AUX|NUL|CLOCK\$|COM[1-9]|LPT[1-9])$/;

export const upperName = (path) => path.split('/').pop().toUpperCase();
export const hidden = (path) => path.split('/').pop().startsWith('.');

// A name for a car beside `path` that `taken` (upper-case names) lacks: NAME2, NAME3...
// (the name cut to keep 8 letters).
export function freeName(path, taken) {
  const name = path.split('/').pop(), dot = name.lastIndexOf('.');
  const stem = name.slice(0, dot), extension = name.slice(dot);
  for (let n = 2; ; ++n) {
    const candidate = `${CARS}/${stem.slice(0, 8 - String(n).length)}${n}${extension}`;
    if (!taken.has(upperName(candidate))) return candidate;
  }
}

// Whether a host name is a car file's DOS name (8.3, ".MAT" in any case), as the program's DOS
// services tell it, for a page without the program.
export const isCarFileName = (name) => /^[A-Za-z0-9!#$%&'()\-@^_`{}~]{1,8}\.[Mm][Aa][Tt]$/.test(name);

// The car files of the records of the folder ({keys, values}, as IndexedDB holds them), listed as
// the program lists them: 8.3 names in capitals, sorted, each once (the first host name in byte
// order). [DOS name, bytes].
export function carsOfRecords({keys, values}) {
  const seen = [];
  const prefix = `${MOUNT}/${CARS}/`;
  keys.forEach((key, i) => {
    if (typeof key !== 'string' || !key.toLowerCase().startsWith(prefix)) return;
    const name = key.slice(prefix.length);
    if (isCarFileName(name) && values[i]?.contents) seen.push([name.toUpperCase(), name, values[i].contents]);
  });
  const order = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
  seen.sort((a, b) => order(a[0], b[0]) || order(a[1], b[1]));
  return seen.filter((car, i) => i === 0 || seen[i - 1][0] !== car[0]).map(([name, , bytes]) => [name, bytes]);
}
