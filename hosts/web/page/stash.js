// The stash: files written but not yet known to be in IndexedDB, {path: base64 bytes, or null if
// deleted}, in localStorage. IndexedDB cannot be waited for while a page unloads; localStorage is
// written at once.
import {base64, sameBytes, unbase64} from './bytes.js';
import {hidden} from './names.js';

const STASH = 'quardovin.unsaved';

export function readStash() {
  try { return JSON.parse(localStorage.getItem(STASH) || '{}'); } catch (e) { return {}; }
}
export function writeStash(stash) {
  try {
    if (Object.keys(stash).length === 0) localStorage.removeItem(STASH);
    else localStorage.setItem(STASH, JSON.stringify(stash));
    return true;
  } catch (e) {
    return false;  // no localStorage: IndexedDB alone keeps the cars
  }
}
// What differs between the folder now and what IndexedDB holds (`durable`), as the stash keeps it.
export function difference(now, durable) {
  const stash = {};
  for (const [path, bytes] of now)
    if (!durable.has(path) || !sameBytes(durable.get(path), bytes)) stash[path] = base64(bytes);
  for (const path of durable.keys()) if (!now.has(path) && !hidden(path)) stash[path] = null;
  return stash;
}
// After a sync: the stash forgets what IndexedDB now holds (another tab's lines stay).
export function settleStash(durable) {
  const left = readStash();
  for (const [path, value] of Object.entries(left)) {
    const kept = durable.get(path);
    if (value === null ? kept === undefined : kept !== undefined && sameBytes(kept, unbase64(value)))
      delete left[path];
  }
  writeStash(left);
}
