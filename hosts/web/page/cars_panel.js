// The cars panel's list: every car file as the program lists it, with its download, its link and
// its deletion; and the cars the panel puts in (added files, links, kept drawings).
import {$, button, say} from './dom.js';
import {copyLink} from './links.js';
import {CARS, CAR_BYTES, DEVICES, carsOfRecords} from './names.js';
import {carFiles, carPath, isDosName} from './program_calls.js';
import {run} from './state.js';
import {changed, notePanelWrite} from './store.js';
import {isZip, unzipFiles, zipFiles} from './zip.js';

const carList = $('cars');
let links = [];  // object URLs of the download links shown
export const downloadLink = (bytes, dosName, text = 'Download') => {
  const link = document.createElement('a');
  const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  links.push(url);
  link.href = url;
  link.download = dosName;
  link.textContent = text;
  return link;
};

// The panel's line of a car: its name, its download, and what else it offers.
function carItem(dosName, car, ...actions) {
  const item = document.createElement('li');
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = dosName.replace(/\.MAT$/, '');
  item.append(name, downloadLink(car, dosName), ...actions);
  return item;
}

// The list shown: [DOS name, car bytes], for "Download all".
let listed = [];

// Shows these cars ([DOS name, car bytes, actions]) with "Download all" (a zip of them) under
// them.
function showList(cars) {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  carList.replaceChildren(...cars.map(([dosName, car, actions]) => carItem(dosName, car, ...actions)));
  listed = cars.map(([dosName, car]) => [dosName, car]);
  $('none').hidden = cars.length > 0;
  $('all').replaceChildren();
  if (cars.length > 1) {
    const link = document.createElement('a');
    const url = URL.createObjectURL(zipFiles(listed));
    links.push(url);
    link.href = url;
    link.download = 'cars.zip';
    link.textContent = `Download all ${cars.length} cars (cars.zip)`;
    $('all').append(link);
  }
}

export function showCars() {
  const program = run.program;
  if (!program) return;
  const cars = [];
  for (const [dosName, systemPath] of carFiles()) {
    let bytes;
    try { bytes = program.FS.readFile(systemPath); } catch (e) { continue; }
    const car = bytes.subarray(0, CAR_BYTES);
    cars.push([dosName, car, [
      button('Copy link', () => copyLink(dosName, car), `Copy link to ${dosName}`),
      button('Delete', () => deleteCar(dosName, systemPath), `Delete ${dosName}`)]]);
  }
  showList(cars);
}

// Without the program (its code could not be had): the cars as stored, listed as the program
// lists them, to download.
export function showStoredCars(records) {
  const cars = carsOfRecords(records).map(([dosName, bytes]) => {
    const car = bytes.subarray(0, CAR_BYTES);
    return [dosName, car, [button('Copy link', () => copyLink(dosName, car), `Copy link to ${dosName}`)]];
  });
  showList(cars);
}

function deleteCar(dosName, systemPath) {
  $('messages').replaceChildren();
  if (confirm(`Delete the car ${dosName}?`)) {
    try {
      run.program.FS.unlink(systemPath);
      say(`${dosName} deleted.`);
    } catch (e) {
      say(`${dosName} could not be deleted: ${e.message ?? e}`, true);
    }
  } else {
    say(`${dosName} kept.`);
  }
  changed();
}

// Puts a car into cars/ under its DOS name, after asking when one of that name is there. What
// was done, to say once it is stored ("NAME.MAT added"), or null when nothing was put there.
// `fileName` is the name in the folder (the program's own names end in ".mat").
export function putCar(dosName, bytes, what, fileName = dosName.replace(/\.MAT$/, '.mat')) {
  const FS = run.program.FS;
  const {path: existing, exists} = carPath(dosName);
  if (exists && !confirm(`Replace the car ${dosName}?`)) {
    say(`${dosName} kept as it was.`);
    return null;
  }
  const path = `${CARS}/${fileName}`;
  try {
    if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
    const temporary = `${CARS}/.${dosName}.new`;
    FS.writeFile(temporary, bytes);
    if (exists && existing !== path) FS.unlink(existing);
    FS.rename(temporary, path);
    notePanelWrite(dosName);
    // The program reads its folder when it starts, as on the desktop.
    if (run.running && run.screenState !== 'editor') $('relist').hidden = false;
    return {dosName, what, text: `${dosName} ${exists ? 'replaced' : 'added'}${what}`};
  } catch (e) {
    say(`${dosName} could not be put into cars: ${e.message ?? e}`, true);
    return null;
  }
}

// Stores the cars `put` (what putCar did) and says so: done, or waiting for room while the
// browser's storage refuses them (they are in cars meanwhile, and stored when there is room).
// Whether they are stored.
export async function storePut(put) {
  const done = put.filter((item) => item);
  const {stored} = await changed(({stored}) => {
    for (const item of done) {
      if (stored) say(`${item.text}.`);
      else say(`${item.dosName} waits to be stored${item.what}: the browser's storage has no room ` +
               'yet. It is in cars meanwhile, and stored as soon as there is room.', true);
    }
  });
  return stored;
}

// Why a file cannot be a car of cars, or null.
function refusal(name, size) {
  const upper = name.toUpperCase();
  if (!isDosName(name) || !upper.endsWith('.MAT')) {
    return `${name} was not added: a car file's name is a DOS name of up to 8 letters, digits ` +
           `or _-!#$%&'()@^\`{}~ and ".mat".`;
  }
  if (DEVICES.test(upper.slice(0, -4)))
    return `${name} was not added: ${upper.slice(0, -4)} is the name of a device on DOS, never of a file.`;
  if (size < CAR_BYTES)
    return `${name} was not added: it holds ${size} bytes, and a car file ${CAR_BYTES}.`;
  return null;
}

// Puts one car file (its name and its first bytes, the file `size` long) into cars.
function putFile(name, bytes, size, from = '') {
  const refused = refusal(name, size);
  if (refused) {
    say(refused, true);
    return null;
  }
  // Only the car is read: the program reads the first 450 bytes of a car file, whatever
  // follows them (another program's .mat, say).
  const rest = size - CAR_BYTES;
  return putCar(name.toUpperCase(), bytes.subarray(0, CAR_BYTES),
                from + (rest > 0 ? ` (its first ${CAR_BYTES} bytes, the car; the ${rest} after ` +
                                   'them are left out, as the program reads none of them)' : ''),
                name);
}

// The chosen files into cars: car files, and zip archives of them (as "Download all" makes).
async function addCars(files) {
  $('messages').replaceChildren();
  const put = [];
  for (const file of files) {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    if (/\.zip$/i.test(file.name) || isZip(head)) {
      let entries;
      try {
        entries = await unzipFiles(new Uint8Array(await file.arrayBuffer()));
      } catch (e) {
        say(`${file.name} was not added: ${e.message}.`, true);
        continue;
      }
      if (entries.length === 0) say(`${file.name} holds no files.`, true);
      for (const entry of entries)
        put.push(putFile(entry.name, entry.bytes, entry.bytes.length, ` from ${file.name}`));
      continue;
    }
    const bytes = new Uint8Array(await file.slice(0, CAR_BYTES).arrayBuffer());
    put.push(putFile(file.name, bytes, file.size));
  }
  await storePut(put);
}
export function setUpAdding() {
  $('add').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    addCars(files);
  });
}
