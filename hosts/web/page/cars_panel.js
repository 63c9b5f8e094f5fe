// The cars panel's list: every car file as the program lists it, with its download, its link and
// its deletion; and the cars the panel puts in (added files, links, kept drawings).
import {$, button, say} from './dom.js';
import {copyLink} from './links.js';
import {CARS, CAR_BYTES, DEVICES} from './names.js';
import {carFiles, carPath, isDosName} from './program_calls.js';
import {run} from './state.js';
import {changed, notePanelWrite} from './store.js';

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

export function showCars() {
  const program = run.program;
  if (!program) return;
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  carList.replaceChildren();
  const cars = carFiles();
  for (const [dosName, hostPath] of cars) {
    let bytes;
    try { bytes = program.FS.readFile(hostPath); } catch (e) { continue; }
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = dosName.replace(/\.MAT$/, '');
    const car = bytes.subarray(0, CAR_BYTES);
    item.append(name, downloadLink(car, dosName),
                button('Copy link', () => copyLink(dosName, car), `Copy a link to ${dosName}`),
                button('Delete', () => deleteCar(dosName, hostPath), `Delete ${dosName}`));
    carList.append(item);
  }
  $('none').hidden = cars.length > 0;
}


function deleteCar(dosName, hostPath) {
  $('messages').replaceChildren();
  if (confirm(`Delete the car ${dosName}?`)) {
    try {
      run.program.FS.unlink(hostPath);
      say(`${dosName} deleted.`);
    } catch (e) {
      say(`${dosName} could not be deleted: ${e.message ?? e}`, true);
    }
  } else {
    say(`${dosName} kept.`);
  }
  changed();
}

// Puts a car into cars/ under its DOS name, after asking when one of that name is there.
// Whether it was put there.
// `fileName` is the name in the folder (the program's own names end in ".mat").
export function putCar(dosName, bytes, what, fileName = dosName.replace(/\.MAT$/, '.mat')) {
  const FS = run.program.FS;
  const {path: existing, exists} = carPath(dosName);
  if (exists && !confirm(`Replace the car ${dosName}?`)) {
    say(`${dosName} kept as it was.`);
    return false;
  }
  const path = `${CARS}/${fileName}`;
  try {
    if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
    const temporary = `${CARS}/.${dosName}.new`;
    FS.writeFile(temporary, bytes);
    if (exists && existing !== path) FS.unlink(existing);
    FS.rename(temporary, path);
    notePanelWrite(dosName);
    say(`${dosName} ${exists ? 'replaced' : 'added'}${what}.`);
    // The program reads its folder when it starts, as on the desktop.
    if (run.running && run.screenState !== 'editor') $('relist').hidden = false;
    return true;
  } catch (e) {
    say(`${dosName} could not be put into cars: ${e.message ?? e}`, true);
    return false;
  }
}

async function addCars(files) {
  $('messages').replaceChildren();
  for (const file of files) {
    const name = file.name;
    const upper = name.toUpperCase();
    if (!isDosName(name) || !upper.endsWith('.MAT')) {
      say(`${name} was not added: a car file's name is a DOS name of up to 8 letters, digits ` +
          `or _-!#$%&'()@^\`{}~ and ".mat".`, true);
      continue;
    }
    if (DEVICES.test(upper.slice(0, -4))) {
      say(`${name} was not added: ${upper.slice(0, -4)} is the name of a device on DOS, never ` +
          `of a file.`, true);
      continue;
    }
    if (file.size < CAR_BYTES) {
      say(`${name} was not added: it holds ${file.size} bytes, and a car file ${CAR_BYTES}.`,
          true);
      continue;
    }
    // Only the car is read: the program reads the first 450 bytes of a car file, whatever
    // follows them (another program's .mat, say).
    const bytes = new Uint8Array(await file.slice(0, CAR_BYTES).arrayBuffer());
    const rest = file.size - CAR_BYTES;
    putCar(upper, bytes, rest > 0 ? ` (its first ${CAR_BYTES} bytes, the car; the ${rest} ` +
                                    `after them are left out, as the program reads none of them)` : '',
           name);
  }
  await changed();
}
export function setUpAdding() {
  $('add').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    addCars(files);
  });
}
