// Offers in the panel: a drawing kept from a run that ended unsaved or a tab that is gone, and a
// car from a link, each to download, to put into cars, or to set aside.
import {sameBytes} from './bytes.js';
import {$, body, button} from './dom.js';
import {dropJournal, onJournal, runKey} from './journal.js';
import {forgetFragment, sharedCar} from './links.js';
import {downloadLink, putCar, storePut} from './cars_panel.js';
import {CAR_BYTES} from './names.js';
import {carPath} from './program_calls.js';
import {run} from './state.js';
import {TAB_LOCK, heldLocks, tab} from './tabs.js';

function offer(id, text, actions) {
  $(id)?.remove();
  const box = document.createElement('section');
  box.className = 'offer';
  box.id = id;
  box.setAttribute('aria-label', text);
  const line = document.createElement('p');
  line.textContent = text;
  const row = document.createElement('div');
  row.append(...actions);
  box.append(line, row);
  $('offers').append(box);
  body.dataset.offers = Number(body.dataset.offers ?? 0) + 1;
  return box;
}

export function offerShared() {
  if (!run.program) return;
  const car = sharedCar();
  if (!car) return;
  offer('shared', `A car from a link: ${car.dosName.replace(/\.MAT$/, '')}`, [
    button('Put in cars', () => {
      $('messages').replaceChildren();
      const put = putCar(car.dosName, car.bytes, ' from the link');
      if (put) {
        $('shared')?.remove();
        forgetFragment();
        storePut([put]);
      }
    }),
    downloadLink(car.bytes, car.dosName),
    button('Dismiss', () => { $('shared')?.remove(); forgetFragment(); }),
  ]);
}

// The kept drawings: those of runs that ended unsaved (this tab's too) and of tabs that are
// gone (an ended browser, a discarded tab, a crash), each offered once. A drawing whose car
// is in the folder as it was is dropped.
const offered = new Set();
export async function showKept() {
  if (!run.program) return;
  const entries = await onJournal('readonly', (store) => store.getAll());
  if (!entries) return;
  const held = await heldLocks();
  for (const entry of entries) {
    const [owner] = entry.key.split('/');
    const alive = owner === tab ? entry.key === runKey() && run.running : held.has(TAB_LOCK + owner);
    if (alive || offered.has(entry.key)) continue;
    const dosName = `${entry.name}.MAT`;
    const {path, exists} = carPath(dosName);
    if (exists && sameBytes(run.program.FS.readFile(path).subarray(0, CAR_BYTES), entry.bytes)) {
      dropJournal(entry.key);
      continue;
    }
    offerKept(entry);
  }
}
export function offerKept(entry) {
  if (offered.has(entry.key)) return;
  offered.add(entry.key);
  const dosName = `${entry.name}.MAT`;
  const id = `kept-${entry.key.replace(/[^a-z0-9]/g, '-')}`;
  const when = new Date(entry.time).toLocaleString();
  const done = () => { $(id)?.remove(); dropJournal(entry.key); };
  offer(id, `Kept drawing ${entry.name}, ${when}`, [
    downloadLink(entry.bytes, dosName),
    button('Put in cars', () => {
      $('messages').replaceChildren();
      const put = putCar(dosName, entry.bytes, ' from the kept drawing');
      // The journal keeps the drawing until it is stored.
      if (put) storePut([put]).then((stored) => { if (stored) done(); });
    }),
    button('Discard', () => {
      if (confirm(`Discard the kept drawing ${entry.name}?`)) done();
    }),
  ]);
}
