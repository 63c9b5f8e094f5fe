// The page around the program: its canvas scaled to fit, the cars kept in the browser (IndexedDB,
// one tab storing at a time, with a synchronous stash in localStorage for what is not yet
// durable), the journal of the drawing in progress, the cars panel with its links and offers, the
// key bar and help line, the program's first frame shown while its code comes (and what is pressed
// meanwhile kept for it), the loading and the program's end with "Start again". The modules beside
// this one hold each part; this one sets them up and starts the program.
import {setUpAdding} from './cars_panel.js';
import {$} from './dom.js';
import {showFirstFrame} from './first_frame.js';
import {shownDrawing, writeJournal} from './journal.js';
import {setUpKeys} from './keys.js';
import {offerShared} from './offers.js';
import {showCarsAndKept} from './panel.js';
import {start} from './program.js';
import {fit, setUpScreen, toggleFullscreen} from './screen.js';
import {run} from './state.js';
import {afterEveryChange, changed, listenToOtherTabs, stashSaving} from './store.js';
import {holdOwnLock} from './tabs.js';
import {setUpTouch} from './touch.js';

const canvas = $('screen');

setUpScreen();
setUpKeys();
setUpTouch();
setUpAdding();
afterEveryChange(showCarsAndKept);
window.addEventListener('hashchange', offerShared);

$('retry').addEventListener('click', () => location.reload());
$('again').addEventListener('click', () => { canvas.focus(); start(); });
canvas.addEventListener('mousedown', () => canvas.focus({preventScroll: true}));
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// Closing or reloading the tab closes the program: in the editor the car is saved as EXIT saves
// it, at once, while the page still runs (the host ends the program from a microtask).
window.addEventListener('pagehide', () => {
  run.leaving = true;
  writeJournal();
  if (!run.running) return;
  // The car the program is about to save goes into the stash from the handler itself: Firefox
  // may drop what a closing page writes after it (the program's save runs in a microtask).
  const shown = shownDrawing();
  if (run.screenState === 'editor' && shown) stashSaving(shown.name, shown.bytes);
  run.program._quardovin_close();
});
window.addEventListener('pageshow', () => { run.leaving = false; });  // back from the cache
// A hidden tab may be discarded without a word: its drawing goes into the journal now.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') writeJournal();
});
// Another tab stored cars: take them in (and show them).
listenToOtherTabs(() => { if (run.program && !run.leaving) changed(); });
holdOwnLock();

$('fullscreen').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });
$('leave').addEventListener('click', () => toggleFullscreen());

// The page's layout (fit, focus) is done at once, and the program's first frame shown; the program
// starts once its runtime (loaded with defer, after this script) is there, while the code and the
// cars load. The frame takes the loading line's place before that first layout: the line's text
// would have the browser find its fonts first (3 ms here, while the frame waits).
$('loading').hidden = true;
fit();
showFirstFrame();
canvas.focus();
document.addEventListener('DOMContentLoaded', start);
