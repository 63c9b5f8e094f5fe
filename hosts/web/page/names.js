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
