// The cars panel as a whole: laid out after the program's first frame (or without the program,
// when its code could not be had), its list and offers shown again after every change, and what
// it says of the browser's keeping of the cars.
import {showCars, showStoredCars} from './cars_panel.js';
import {$, body} from './dom.js';
import {offerShared, showKept} from './offers.js';
import {run} from './state.js';
import {readRecords} from './store.js';

// navigator.storage.persist() has been asked (it is asked once).
const PERSIST_ASKED = 'quardovin.persist-asked';

// The cars and the kept drawings, as they are now; the first car saved asks the browser to keep
// them.
export function showCarsAndKept() {
  showCars();
  showKept();
  if ($('cars').children.length > 0) askToKeep();
}

// WebKit (Safari, and every browser on an iPhone or iPad) deletes a site's storage after seven
// days without a visit, unless the page is on the Home Screen.
const inWebKit = () => navigator.vendor === 'Apple Computer, Inc.';
const onHomeScreen = () => navigator.standalone === true ||
                           window.matchMedia?.('(display-mode: standalone)').matches;

// Whether the cars are safe from the browser's clearing, as the browser says.
async function showSafety() {
  let safe = false;
  if (navigator.storage && navigator.storage.persisted)
    safe = await navigator.storage.persisted().catch(() => false);
  let text;
  if (inWebKit() && !onHomeScreen()) {
    text = 'This browser deletes them after seven days without a visit: add the page to the Home ' +
           'Screen (Share, Add to Home Screen) to keep them, or download your cars.';
  } else if (safe || (inWebKit() && onHomeScreen())) {
    text = 'The browser keeps them safe from clearing when its disk runs short.';
  } else {
    text = 'The browser may clear them when its disk runs short: download the ones you keep.';
  }
  $('safety').textContent = text;
}

// Asks the browser once to keep the cars, once there is a car to keep: a question (Firefox asks
// the user) only after the user saved one, never out of the blue.
let asking = false;
async function askToKeep() {
  if (asking || !navigator.storage || !navigator.storage.persist) return;
  let asked = true;
  try { asked = Boolean(localStorage.getItem(PERSIST_ASKED)); } catch (e) { /* blocked */ }
  if (asked) return;
  asking = true;
  try { localStorage.setItem(PERSIST_ASKED, 'yes'); } catch (e) { /* asked all the same */ }
  if (!(await navigator.storage.persisted().catch(() => false)))
    await navigator.storage.persist().catch(() => false);
  showSafety();
}

// Runs each step of the panel's setup on its own: one that fails (a broken link) leaves the
// others to be done.
function each(...steps) {
  for (const step of steps) {
    try {
      Promise.resolve(step()).catch((e) => console.warn(e));
    } catch (e) {
      console.warn(e);
    }
  }
}

// Kept for offline use from the next visit on, after the first frame so as not to slow it.
function keepOffline() {
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').then((registration) => {
      // A new version found while this one runs starts next time (sw.js): said once it is in.
      const tell = () => { $('update').hidden = false; };
      if (registration.waiting && registration.active) tell();
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (!worker || !registration.active) return;  // the first install keeps this version
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed' || worker.state === 'activated') tell();
        });
      });
    }).catch(() => {});
  }
}

// The panel's contents are laid out only once the program's first frame is painted (index.html
// starts it with class "later"): the menu is on the screen one layout sooner, the panel a frame
// after it (sooner if the program ends or cannot start).
export function showPanel() {
  if (!$('panel').classList.contains('later')) return;
  $('panel').classList.remove('later');
  each(showCarsAndKept, offerShared, showSafety, keepOffline);
  if (run.running) body.dataset.state = 'running';
}

// The program could not be had: the panel all the same, the cars as stored to download.
export async function showPanelWithoutProgram() {
  $('panel').classList.remove('later');
  $('add').disabled = true;
  $('adding').hidden = true;
  each(showSafety, keepOffline);
  const db = await window.quardovinDb.catch(() => null);
  const records = await (window.quardovinRecords ?? Promise.resolve(null)) ??
                  (db ? await readRecords(db).catch(() => null) : null);
  if (records) showStoredCars(records);
  body.dataset.listed = 'yes';
}
