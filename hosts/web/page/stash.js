// The stash: what each tab changed in its cars and has not yet stored, in localStorage, which is
// written at once (IndexedDB cannot be waited for while a page unloads). A line is a car's path,
// its bytes (null: deleted) and the bytes it replaced as the tab saw them (null: none, a new car;
// missing: not known). Each tab writes its lines under a key of its own (the tabs' copies of
// localStorage meet a moment later, so one key read and written by two tabs would lose lines);
// those of a tab that is gone are stored by the next tab that stores, each as a change of what
// it replaced, never over a car changed since.
//   quardovin.unsaved.<tab>: {"cars/NAME.mat": {bytes: base64 | null, base: base64 | null}}
import {base64, sameBytes, unbase64} from './bytes.js';
import {hidden} from './names.js';

const STASH = 'quardovin.unsaved';
// The lines an older page left under STASH ({path: base64 | null}), as a tab of their own: the
// car each replaced is not known.
export const EARLIER = 'earlier';
const keyOf = (owner) => (owner === EARLIER ? STASH : `${STASH}.${owner}`);

// Every tab's lines: {tab: {path: line}}, their bytes decoded; {} when there are none.
export function readStash() {
  const decode = (text) => (typeof text === 'string' ? unbase64(text) : text);
  const lines = {};
  try {
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key !== STASH && !key.startsWith(`${STASH}.`)) continue;
      const owner = key === STASH ? EARLIER : key.slice(STASH.length + 1);
      let paths;
      try { paths = JSON.parse(localStorage.getItem(key)); } catch (e) { continue; }
      if (!paths || typeof paths !== 'object') continue;
      lines[owner] = {};
      for (const [path, line] of Object.entries(paths)) {
        lines[owner][path] = owner === EARLIER
            ? {bytes: decode(line)}
            : {bytes: decode(line?.bytes ?? null), base: decode(line?.base)};
      }
    }
  } catch (e) { /* no localStorage */ }
  return lines;
}

// A tab's lines as they are kept.
function writeLines(owner, paths) {
  const kept = {};
  for (const [path, line] of Object.entries(paths)) {
    kept[path] = {bytes: line.bytes === null ? null : base64(line.bytes)};
    if (line.base !== undefined) kept[path].base = line.base === null ? null : base64(line.base);
  }
  try {
    if (Object.keys(kept).length === 0) localStorage.removeItem(keyOf(owner));
    else localStorage.setItem(keyOf(owner), JSON.stringify(kept));
    return true;
  } catch (e) {
    return false;  // no localStorage: IndexedDB alone keeps the cars
  }
}

// Sets this tab's lines for these paths (its others stay).
export function stashLines(tab, lines) {
  return writeLines(tab, {...readStash()[tab], ...lines});
}
// Puts this tab's lines in place of all it had.
export const replaceLines = (tab, lines) => writeLines(tab, lines);
// Forgets every line of these tabs.
export function dropTabs(tabs) {
  for (const owner of tabs) {
    try { localStorage.removeItem(keyOf(owner)); } catch (e) { /* no localStorage */ }
  }
}

// The lines of what differs between a folder now and what IndexedDB holds of it (`durable`):
// path -> bytes. `replaces(path)` tells whether a change replaces the stored car (the panel's,
// asked first) or makes a new one (the program's saves: its list refuses every name it has).
export function differences(now, durable, replaces) {
  const lines = {};
  for (const [path, bytes] of now) {
    const kept = durable.get(path);
    if (hidden(path) || (kept && sameBytes(kept, bytes))) continue;
    lines[path] = {bytes, base: kept && replaces(path) ? kept : null};
  }
  for (const [path, kept] of durable)
    if (!now.has(path) && !hidden(path)) lines[path] = {bytes: null, base: kept};
  return lines;
}

// What a line of a tab that is gone does to the car of its name now stored (`stored`, bytes or
// undefined): "none" (it is there as the line has it, or the line cannot be applied without
// losing what is there), "put" (over the car it replaced, or where none is), "remove", or "copy"
// (a new car or a change made where another car of the name was stored meanwhile: kept both).
export function lineAction(line, stored) {
  if (line.bytes === null) {
    // Deleted: only the car the tab saw goes (one changed since stays, and one not known too).
    return stored && line.base && sameBytes(stored, line.base) ? 'remove' : 'none';
  }
  if (stored && sameBytes(stored, line.bytes)) return 'none';
  if (!stored) return 'put';
  if (line.base && sameBytes(stored, line.base)) return 'put';
  return 'copy';
}
