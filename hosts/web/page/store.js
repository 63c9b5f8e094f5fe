// The cars' store. The one truth is IndexedDB's store of the folder the program sees (a record a
// file or folder by its path, as emscripten's IDBFS keeps them, so that cars stored by an older
// page are read as they were); each tab holds the folder in memory (emscripten's MEMFS), reads it
// from IndexedDB once as it starts, and stores every change back at once, in turns with the
// other tabs. A car changed in two tabs, or made under one new name in two, is kept twice; what
// a tab could not store before it went is stored from the stash by the next tab that stores.
import {sameBytes} from './bytes.js';
import {body, say} from './dom.js';
import {CARS, MOUNT, freeName, hidden, upperName} from './names.js';
import {differences, dropTabs, lineAction, readStash, replaceLines, stashLines} from './stash.js';
import {run} from './state.js';
import {TAB_LOCK, asWriter, heldLocks, locks, tab} from './tabs.js';

const FILES = 'FILE_DATA';  // the database's store of the folder's files and folders
const FILE_MODE = 0o100644;
let database = null;  // the cars' database (index.html opens it), null where the browser keeps none
let durable = new Map();  // what IndexedDB holds of cars/ as of the last sync: path -> bytes
let syncs = Promise.resolve();  // IndexedDB syncs, one after the other
let changes = 0;        // changes to the cars stored and shown so far
let waiting = null;     // the timer of the next try while the storage refuses the cars
let refused = false;    // the last store was refused: changes wait in this tab
// Names (upper case) the program's list lacks because they came into the folder while it ran: a
// car another tab stored ("tab"), or one the panel put in ("panel").
const unlisted = new Map();
const panelWrote = new Set();  // names the panel wrote (asked first) since the last sync
const channel = 'BroadcastChannel' in window ? new BroadcastChannel('quardovin') : null;
// What the page does once a change is stored (shows the cars).
const stored = {then: () => {}};

// The panel wrote this car (after asking): a change of the user's, never a second car.
export const notePanelWrite = (dosName) => panelWrote.add(dosName);
// `show` runs after every change is stored (or failed to be).
export const afterEveryChange = (show) => { stored.then = show; };
// Another tab stored cars: `take` takes them in (and shows them).
export function listenToOtherTabs(take) {
  if (channel) channel.onmessage = take;
}

// The plain files of cars/ now: path -> bytes. The program's hidden temporaries are left out
// unless asked for.
export function scanCars(FS, withHidden = false) {
  const files = new Map();
  let names = [];
  try { names = FS.readdir(CARS); } catch (e) { return files; }
  for (const name of names) {
    if (name === '.' || name === '..' || (name.startsWith('.') && !withHidden)) continue;
    const path = `${CARS}/${name}`;
    try {
      if (FS.isFile(FS.lstat(path).mode)) files.set(path, FS.readFile(path));
    } catch (e) { /* gone meanwhile */ }
  }
  return files;
}

// This tab's lines for the stash: what its folder has that IndexedDB does not.
const ownLines = (FS) => differences(scanCars(FS), durable, (path) => panelWrote.has(upperName(path)));

// The files of a tab's folder by their name (upper case): {path, bytes}.
function byName(files) {
  const named = new Map();
  for (const [path, bytes] of files) if (!hidden(path)) named.set(upperName(path), {path, bytes});
  return named;
}

// Stores this tab's changes to cars/ since the last sync, what tabs that are gone left in the
// stash, and takes in what other tabs stored meanwhile, in one transaction while no other tab
// writes. A car changed in both, or a new car of the same name in both, is kept twice: this
// tab's under a new name. A car this tab deleted is deleted; a car another tab deleted that
// this one has not changed is deleted here too. Resolves to the lines to show; rejects when
// IndexedDB fails (a full disk, blocked storage).
function storeCars(FS, {others = Boolean(locks)} = {}) {
  return asWriter(async () => {
    // The stash's lines of tabs that are gone (all other tabs' at a start without Web Locks).
    let gone = [];
    if (others) {
      const held = await heldLocks();
      gone = Object.entries(readStash())
                 .filter(([owner]) => owner !== tab && !held.has(TAB_LOCK + owner));
    }
    return new Promise((resolve, reject) => {
      if (!database) {
        reject(new Error('no storage'));
        return;
      }
      let transaction;
      try {
        transaction = database.transaction(FILES, 'readwrite');
      } catch (e) {
        reject(e);
        return;
      }
      const store = transaction.objectStore(FILES);
      const lines = [];
      let pushed = false;
      const keys = store.getAllKeys(), values = store.getAll();
      values.onsuccess = () => {
        const prefix = `${MOUNT}/${CARS}/`;
        const remote = new Map();  // upper name -> {path, bytes}
        const remoteHidden = new Set();
        let folderStored = false;
        keys.result.forEach((key, i) => {
          const value = values.result[i];
          if (key === `${MOUNT}/${CARS}`) folderStored = true;
          if (typeof key !== 'string' || !key.startsWith(prefix) || !value || !value.contents) return;
          const path = key.slice(MOUNT.length + 1);
          if (hidden(path)) remoteHidden.add(path);
          else if (!remote.has(upperName(path))) remote.set(upperName(path), {path, bytes: value.contents});
        });
        const local = scanCars(FS, true);
        const mine = byName(local), known = byName(durable);
        const same = (a, b) => (!a && !b) || (a && b && a.path === b.path && sameBytes(a.bytes, b.bytes));
        const taken = new Set([...mine.keys(), ...remote.keys()]);
        const put = (path, bytes) => {
          store.put({timestamp: new Date(), mode: FILE_MODE, contents: bytes}, `${MOUNT}/${path}`);
          pushed = true;
        };
        const remove = (path) => {
          store.delete(`${MOUNT}/${path}`);
          pushed = true;
        };
        const writeLocal = (path, bytes) => {
          if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
          FS.writeFile(path, bytes);
        };
        const newName = (path) => {
          const free = freeName(path, taken);
          taken.add(upperName(free));
          return free;
        };
        // Mine kept under a new name; theirs (or what this tab had) back in its place.
        const keepBoth = (name, own, theirs, why) => {
          const moved = newName(own.path);
          FS.unlink(own.path);
          writeLocal(moved, own.bytes);
          put(moved, own.bytes);
          if (theirs) writeLocal(theirs.path, theirs.bytes);
          lines.push({text: `${name} ${why}: this tab's car is kept as ${upperName(moved)}.`,
                      refused: false, moved: {from: name, to: upperName(moved)}});
        };
        try {
          if (FS.analyzePath(CARS).exists && !folderStored)
            store.put({timestamp: new Date(), mode: FS.stat(CARS).mode}, `${MOUNT}/${CARS}`);
          // What the tabs that are gone had not stored, over what is stored now.
          for (const [, paths] of gone) {
            for (const [path, line] of Object.entries(paths)) {
              if (hidden(path) || !path.startsWith(`${CARS}/`)) continue;
              const name = upperName(path), theirs = remote.get(name);
              const action = lineAction(line, theirs?.bytes);
              if (action === 'remove') {
                remove(theirs.path);
                remote.delete(name);
              } else if (action === 'put') {
                const where = theirs ? theirs.path : path;
                put(where, line.bytes);
                remote.set(name, {path: where, bytes: line.bytes});
              } else if (action === 'copy') {
                const copy = newName(path);
                put(copy, line.bytes);
                remote.set(upperName(copy), {path: copy, bytes: line.bytes});
                lines.push({text: `${name} of a tab that closed unsaved was changed elsewhere ` +
                                  `meanwhile: that tab's car is kept as ${upperName(copy)}.`,
                            refused: false});
              }
            }
          }
          for (const name of new Set([...mine.keys(), ...known.keys(), ...remote.keys()])) {
            const own = mine.get(name), base = known.get(name), theirs = remote.get(name);
            const changedHere = !same(own, base), changedThere = !same(theirs, base);
            if (!changedHere && !changedThere) continue;
            if (!changedHere) {  // theirs is news: taken in
              if (own) FS.unlink(own.path);
              if (theirs) {
                writeLocal(theirs.path, theirs.bytes);
                if (run.running) unlisted.set(name, 'tab');
              }
            } else if (!changedThere) {
              // The program saving over a car another tab stored or the panel put in meanwhile
              // (its list did not have it) is a second car of that name, never a replace.
              if (own && base && unlisted.has(name) && !panelWrote.has(name)) {
                keepBoth(name, own, base, unlisted.get(name) === 'panel'
                    ? 'was put into cars while the program ran' : 'was saved in another tab too');
              } else {
                if (theirs && (!own || theirs.path !== own.path)) remove(theirs.path);
                if (own) put(own.path, own.bytes);
                if (own && run.running && panelWrote.has(name)) unlisted.set(name, 'panel');
              }
            } else if (own && theirs) {
              if (!same(own, theirs)) keepBoth(name, own, theirs, 'was saved in another tab too');
            } else if (own) {
              put(own.path, own.bytes);  // changed here, deleted there: the change stays
            } else if (theirs) {
              writeLocal(theirs.path, theirs.bytes);  // deleted here, changed there: theirs stays
            }
          }
          // The program's temporaries go in as they are (a save's flush waits for them), and out
          // once they are gone.
          for (const [path, bytes] of local) if (hidden(path)) put(path, bytes);
          for (const path of remoteHidden) if (!local.has(path) && durable.has(path)) remove(path);
        } catch (e) {
          transaction.abort();
          reject(e);
        }
      };
      transaction.oncomplete = () => {
        durable = scanCars(FS, true);
        // The stash keeps what this tab changed after the transaction read its folder, and
        // nothing of the tabs whose lines it stored.
        replaceLines(tab, ownLines(FS));
        panelWrote.clear();
        dropTabs(gone.map(([owner]) => owner));
        if (pushed && channel) channel.postMessage('changed');
        resolve(lines);
      };
      // A full disk aborts the transaction at its commit: that is an error too, not a wait.
      transaction.onabort = () => reject(transaction.error ?? new Error('the write was aborted'));
    });
  });
}

// After any change to cars/: what differs from IndexedDB goes into the stash at once, then
// into IndexedDB; once it is there, the stash forgets it and the panel shows the cars. Resolves
// to {stored, moved}: whether the change is stored (false: it waits in this tab and the stash,
// and is tried again), and the cars kept under a new name ({from, to}); `report` gets the same
// before the panel is shown again.
export function changed(report = () => {}) {
  const FS = run.program.FS;
  stashLines(tab, ownLines(FS));
  if (run.leaving) return syncs.then(() => ({stored: false, moved: []}));  // the next start stores it
  const result = syncs.then(async () => {
    const lines = await storeCars(FS);
    for (const line of lines) say(line.text, line.refused);
    if (refused) say('The cars that waited for room are stored now.');
    refused = false;
    clearTimeout(waiting);
    waiting = null;
    return {stored: true, moved: lines.filter((line) => line.moved).map((line) => line.moved)};
  }).catch((e) => {
    say(storageTrouble(e), true);
    refused = true;
    tryAgainLater();
    return {stored: false, moved: []};
  });
  syncs = result.then((outcome) => {
    report(outcome);
    stored.then();
    body.dataset.changes = ++changes;
  });
  return syncs.then(() => result);
}

// While the storage refuses the cars, a change waits in this tab (and in the stash): it is
// tried again a while later, and whenever the page is shown again.
function tryAgainLater() {
  if (waiting !== null) return;
  waiting = setTimeout(() => {
    waiting = null;
    if (run.program && !run.leaving) changed();
  }, 30000);
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible' && waiting !== null && run.program) {
    clearTimeout(waiting);
    waiting = null;
    changed();
  }
});

// The line the stash keeps for the car the program saves while the page goes away (a new car:
// the program's list refuses every name it has).
export function stashSaving(name, bytes) {
  stashLines(tab, {[`${CARS}/${name}.mat`]: {bytes, base: null}});
}

// A line for a failure of the browser's storage, as a person can act on it.
export function storageTrouble(e) {
  const name = e && e.name;
  if (name === 'QuotaExceededError')
    return 'The browser\'s storage for this site is full: the cars could not be stored. Free ' +
           'some space (or delete cars), and download what you keep.';
  return 'The cars could not be stored in this browser (its storage is blocked or failing, as ' +
         'in some private windows): they last until the page closes. Download what you keep.';
}

// The browser's disk as the program expects a disk to behave.
function prepareDisk(FS) {
  // A path through a plain file is "not a folder" (ENOTDIR), as on Linux; emscripten's file
  // system says "access denied", which would turn the program's report 3 into a 5.
  const ENOTDIR = 54;
  const mayLookup = FS.mayLookup, mayCreate = FS.mayCreate;
  FS.mayLookup = (dir) => (FS.isDir(dir.mode) ? mayLookup(dir) : ENOTDIR);
  FS.mayCreate = (dir, name) => (FS.isDir(dir.mode) ? mayCreate(dir, name) : ENOTDIR);
  // A rename over a file leaves the file it replaced in this file system's cache of names, where
  // a lookup of the name finds it again once the new file goes (and writes into it, outside the
  // folder): the replaced file leaves the cache with the rename.
  const rename = FS.rename;
  FS.rename = (from, to) => {
    let replaced = null;
    try { replaced = FS.lookupPath(to).node; } catch (e) { /* a new name */ }
    rename(from, to);
    if (replaced && replaced !== FS.lookupPath(to).node) FS.hashRemoveNode(replaced);
  };
  // The program's fsync stores the folder as the page does, and fails as a disk fails when
  // IndexedDB does (full, blocked). While the page goes away nothing can be waited for: fsync
  // then returns at once, and the saved car goes into the stash instead.
  const disk = {...FS.filesystems.MEMFS, syncfs(mount, fromDb, done) {
    if (run.leaving) return done(null);
    storeCars(FS).then(() => done(null), (e) => done(e));
  }};
  FS.mkdir(MOUNT);
  FS.mount(disk, {}, MOUNT);
  FS.chdir(MOUNT);
}

// index.html opened the cars' database while the page loaded, and read its records at once.
// The database where it is the one the cars are in, else null.
async function openedDatabase() {
  const db = await window.quardovinDb.catch(() => null);
  return db && db.objectStoreNames.contains(FILES) ? db : null;
}
// The records of the database: {keys, values}, in one transaction.
export function readRecords(db) {
  return new Promise((resolve, reject) => {
    const files = db.transaction(FILES, 'readonly').objectStore(FILES);
    const keys = files.getAllKeys(), values = files.getAll();
    values.onsuccess = () => resolve({keys: keys.result, values: values.result});
    values.onerror = () => reject(values.error);
  });
}
// The records index.html read while the page loaded, for the first start only: later starts
// read what IndexedDB holds then.
function takeRecords() {
  const records = window.quardovinRecords;
  window.quardovinRecords = Promise.resolve(null);
  return records;
}

// The records into the program's folder: folders and files with their modes and times, parents
// before their files (the keys come sorted); only records with a time, as IDBFS read them.
function loadRecords(FS, {keys, values}) {
  keys.forEach((path, i) => {
    const entry = values[i];
    if (typeof path !== 'string' || !path.startsWith(`${MOUNT}/`) ||
        !(entry && entry.timestamp instanceof Date))
      return;
    try {
      if (FS.isDir(entry.mode)) FS.mkdirTree(path, entry.mode);
      else if (FS.isFile(entry.mode)) FS.writeFile(path, entry.contents, {canOwn: true});
      else return;
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.timestamp, entry.timestamp);
    } catch (e) { /* a record the folder cannot hold */ }
  });
}

// The lines of the tabs that are gone into the folder alone, where the storage refuses them: the
// program lists them all the same, and the stash keeps them for a later store.
async function takeStashIn(FS) {
  const held = await heldLocks();
  for (const [owner, paths] of Object.entries(readStash())) {
    if (owner === tab || held.has(TAB_LOCK + owner)) continue;
    for (const [path, line] of Object.entries(paths)) {
      if (hidden(path) || !path.startsWith(`${CARS}/`)) continue;
      const there = scanCars(FS).get(path);
      const action = lineAction(line, there);
      try {
        if (action === 'remove') FS.unlink(path);
        else if (action !== 'none') {
          if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
          FS.writeFile(action === 'copy' ? freeName(path, new Set(byName(scanCars(FS)).keys())) : path,
                       line.bytes);
        }
      } catch (e) { /* a path the folder no longer allows */ }
    }
  }
}

// At start: the cars from IndexedDB, then what the stash holds that tabs that are gone did not
// store. They are read while the program's code may still be on its way, and put into the
// folder once its memory is there (`memory`): the file system copies a file's bytes through it.
// Storage that fails is said, and the program starts all the same.
export async function loadCars(FS, memory) {
  prepareDisk(FS);
  unlisted.clear();
  database = await openedDatabase();
  let records = await takeRecords();
  await memory;
  if (database && !records) records = await readRecords(database).catch(() => null);
  if (!database || !records) {
    say('This browser keeps no cars for this page (its storage is blocked, as in some private ' +
        'windows): they last until the page closes. Download the ones you keep.', true);
  } else {
    loadRecords(FS, records);
  }
  durable = scanCars(FS, true);
  try {
    for (const line of await storeCars(FS, {others: true})) say(line.text, line.refused);
  } catch (e) {
    await takeStashIn(FS);
    say(storageTrouble(e), true);  // the stash keeps them for the next start
    refused = true;
  }
}
