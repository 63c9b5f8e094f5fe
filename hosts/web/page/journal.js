// The journal: the drawing in the editor, a record a run, in a database of its own, written a
// moment after it changes, so that a browser that ends (killed, crashed, a discarded tab) loses
// no drawing: the next visit offers it.
import {body} from './dom.js';
import {run} from './state.js';
import {tab} from './tabs.js';

const JOURNAL_DB = 'quardovin-drawings', JOURNAL_STORE = 'drawings';
const JOURNAL_DELAY_MS = 250;  // a journal write waits this long for more changes

// The database, opened once. Null where the browser keeps none.
let journalDb = null;
function journal() {
  if (!journalDb) {
    journalDb = new Promise((resolve) => {
      let request;
      try { request = indexedDB.open(JOURNAL_DB, 1); } catch (e) { resolve(null); return; }
      request.onupgradeneeded = () => request.result.createObjectStore(JOURNAL_STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = (event) => {
        event.preventDefault();
        resolve(null);
      };
    });
  }
  return journalDb;
}
// One request on the journal's store; its result, or undefined when it failed.
export async function onJournal(mode, work) {
  const db = await journal();
  if (!db) return undefined;
  return new Promise((resolve) => {
    try {
      const transaction = db.transaction(JOURNAL_STORE, mode);
      const request = work(transaction.objectStore(JOURNAL_STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onabort = () => resolve(undefined);
    } catch (e) {
      resolve(undefined);
    }
  });
}
// The key of this run's drawing: the tab and its run.
export const runKey = () => `${tab}/${run.runs}`;
// The drawing waiting to be written, the timer that writes it, the writes done.
let latest = null, journalTimer = null, journalWrites = 0;
let shown = null;  // the drawing in the editor now: {name, bytes}
let lastDrawing = null;  // and as the journal keeps it, for the run's end
export function writeJournal() {
  clearTimeout(journalTimer);
  journalTimer = null;
  if (!latest) return;
  const entry = latest;
  latest = null;
  onJournal('readwrite', (store) => store.put(entry, entry.key)).then(() => {
    body.dataset.journal = ++journalWrites;
  });
}
export function dropJournal(key) {
  return onJournal('readwrite', (store) => store.delete(key));
}

// The drawing in the editor changed: into the journal, at most a moment later.
export function drawingChanged(name, bytes) {
  shown = {name, bytes};
  latest = lastDrawing = {key: runKey(), name, time: Date.now(), bytes};
  if (journalTimer === null) journalTimer = setTimeout(writeJournal, JOURNAL_DELAY_MS);
}
// The drawing in the editor now ({name, bytes}), or null.
export const shownDrawing = () => shown;

// The run ended with `code`, its cars stored or not: an unsaved run's journal keeps its last
// state for a later visit. The run's last drawing (as the journal keeps it), or null.
export function runEnded(code) {
  shown = null;
  if (code !== 0 && lastDrawing) {
    latest = lastDrawing;
    writeJournal();
  }
  return lastDrawing;
}
// The run's end is stored: saved (or nothing to save), the journal has done its work. A failed
// save leaves it.
export function runSettled(code) {
  const key = runKey();
  latest = null;
  clearTimeout(journalTimer);
  journalTimer = null;
  if (code === 0) dropJournal(key);
  lastDrawing = null;
}
