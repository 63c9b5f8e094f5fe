// The cars panel as a whole: laid out after the program's first frame, its list and offers shown
// again after every change, and what it says of the browser's keeping of the cars.
import {showCars} from './cars_panel.js';
import {$, body} from './dom.js';
import {offerShared, showKept} from './offers.js';
import {run} from './state.js';

// navigator.storage.persist() has been asked (it is asked once).
const PERSIST_ASKED = 'quardovin.persist-asked';

// The cars and the kept drawings, as they are now.
export function showCarsAndKept() {
  showCars();
  showKept();
}

// Whether the cars are safe from the browser's eviction; asked once, then only looked up.
async function showSafety() {
  if (!navigator.storage || !navigator.storage.persisted) return;
  let safe = await navigator.storage.persisted().catch(() => false);
  let asked = true;
  try { asked = Boolean(localStorage.getItem(PERSIST_ASKED)); } catch (e) { /* blocked */ }
  if (!safe && !asked) {
    try { localStorage.setItem(PERSIST_ASKED, 'yes'); } catch (e) { /* asked all the same */ }
    safe = await navigator.storage.persist().catch(() => false);
  }
  $('safety').textContent = safe
      ? 'The browser keeps them safe from clearing when its disk runs short.'
      : 'The browser may clear them when its disk runs short: download the ones you keep.';
}

// The panel's contents are laid out only once the program's first frame is painted (index.html
// starts it with class "later"): the menu is on the screen one layout sooner, the panel a frame
// after it (sooner if the program ends or cannot start).
export function showPanel() {
  if (!$('panel').classList.contains('later')) return;
  $('panel').classList.remove('later');
  showCarsAndKept();
  offerShared();
  showSafety();
  if (run.running) body.dataset.state = 'running';
  // Kept for offline use from the next visit on, after the first frame so as not to slow it.
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

