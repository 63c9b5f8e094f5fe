// The cars' store: the folder the program sees (emscripten's file system, mounted from
// IndexedDB at the program's current directory), read from IndexedDB at the start and stored
// back after every change, in turns with the other tabs, a car changed in two tabs kept twice.
import {sameBytes, unbase64} from './bytes.js';
import {body, say} from './dom.js';
import {CARS, MOUNT, freeName, hidden, upperName} from './names.js';
import {difference, readStash, settleStash, writeStash} from './stash.js';
import {run} from './state.js';
import {asWriter} from './tabs.js';

let durable = new Map();  // what IndexedDB holds of cars/ as of the last sync: path -> bytes
let syncs = Promise.resolve();  // IndexedDB syncs, one after the other
let changes = 0;        // changes to the cars stored and shown so far
const pulled = new Set();     // names (upper case) another tab stored that this one took in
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

function syncfs(FS, populate) {
  return new Promise((resolve, reject) => FS.syncfs(populate, (e) => (e ? reject(e) : resolve())));
}

// Stores this tab's changes to cars/ since the last sync and takes in what other tabs stored
// meanwhile, in one transaction while no other tab writes. A car changed in both, or a new car
// of the same name in both, is kept twice: this tab's under a new name. A car this tab deleted
// is deleted; a car another tab deleted that this one has not changed is deleted here too.
// Resolves to the lines to show; rejects when IndexedDB fails (a full disk, blocked storage).
function storeCars(FS) {
  return asWriter(() => new Promise((resolve, reject) => {
    const IDBFS = FS.filesystems.IDBFS, db = IDBFS.dbs[MOUNT];
    if (!db) {
      reject(new Error('no storage'));
      return;
    }
    let transaction;
    try {
      transaction = db.transaction(IDBFS.DB_STORE_NAME, 'readwrite');
    } catch (e) {
      reject(e);
      return;
    }
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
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
      const byName = (files) => {
        const named = new Map();
        for (const [path, bytes] of files) if (!hidden(path)) named.set(upperName(path), {path, bytes});
        return named;
      };
      const mine = byName(local), known = byName(durable);
      const same = (a, b) => (!a && !b) || (a && b && a.path === b.path && sameBytes(a.bytes, b.bytes));
      const taken = new Set([...mine.keys(), ...remote.keys()]);
      const put = (path, bytes) => {
        store.put({timestamp: new Date(), mode: 0o100644, contents: bytes}, `${MOUNT}/${path}`);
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
      // Mine kept under a new name; theirs (or what this tab had) back in its place.
      const keepBoth = (name, own, theirs) => {
        const moved = freeName(own.path, taken);
        taken.add(upperName(moved));
        FS.unlink(own.path);
        writeLocal(moved, own.bytes);
        put(moved, own.bytes);
        if (theirs) writeLocal(theirs.path, theirs.bytes);
        lines.push({text: `${name} was saved in another tab too: this tab's car is kept as ` +
                          `${upperName(moved)}.`, refused: false});
      };
      try {
        if (FS.analyzePath(CARS).exists && !folderStored)
          store.put({timestamp: new Date(), mode: FS.stat(CARS).mode}, `${MOUNT}/${CARS}`);
        for (const name of new Set([...mine.keys(), ...known.keys(), ...remote.keys()])) {
          const own = mine.get(name), base = known.get(name), theirs = remote.get(name);
          const changedHere = !same(own, base), changedThere = !same(theirs, base);
          if (!changedHere && !changedThere) continue;
          if (!changedHere) {  // theirs is news: taken in
            if (own) FS.unlink(own.path);
            if (theirs) {
              writeLocal(theirs.path, theirs.bytes);
              pulled.add(name);
            }
          } else if (!changedThere) {
            // The program saving over a car another tab stored meanwhile (its list did not
            // have it) is a second car of that name, never a replace.
            if (own && base && pulled.has(name) && !panelWrote.has(name)) {
              keepBoth(name, own, base);
            } else {
              if (theirs && (!own || theirs.path !== own.path)) remove(theirs.path);
              if (own) put(own.path, own.bytes);
            }
          } else if (own && theirs) {
            if (!same(own, theirs)) keepBoth(name, own, theirs);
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
      panelWrote.clear();
      if (pushed && channel) channel.postMessage('changed');
      resolve(lines);
    };
    // A full disk aborts the transaction at its commit: that is an error too, not a wait.
    transaction.onabort = () => reject(transaction.error ?? new Error('the write was aborted'));
  }));
}

// After any change to cars/: what differs from IndexedDB goes into the stash at once, then
// into IndexedDB; once it is there, the stash forgets it and the panel shows the cars.
export function changed() {
  const FS = run.program.FS;
  writeStash({...readStash(), ...difference(scanCars(FS), durable)});
  if (run.leaving) return syncs;  // the stash keeps it; the next start stores it
  syncs = syncs.then(async () => {
    for (const line of await storeCars(FS)) say(line.text, line.refused);
    settleStash(durable);
  }).catch((e) => say(storageTrouble(e), true))
    .then(() => {
      stored.then();
      body.dataset.changes = ++changes;
    });
  return syncs;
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
  // The program's fsync stores the folder as the page does, and fails as a disk fails when
  // IndexedDB does (full, blocked). While the page goes away nothing can be waited for: fsync
  // then returns at once, and the saved car goes into the stash instead.
  const IDBFS = FS.filesystems.IDBFS, populate = IDBFS.syncfs;
  IDBFS.syncfs = (mount, fromDb, done) => {
    if (fromDb) return populate.call(IDBFS, mount, fromDb, done);
    if (run.leaving) return done(null);
    storeCars(FS).then(() => done(null), (e) => done(e));
  };
  FS.mkdir(MOUNT);
  FS.mount(IDBFS, {}, MOUNT);
  FS.chdir(MOUNT);
}

// index.html opened the cars' database while the page loaded; IDBFS takes it if it is the one
// IDBFS would open. Else it is closed (it would block IDBFS's upgrade) and IDBFS opens its own.
// Whether IDBFS took it.
async function adoptDatabase(FS) {
  const IDBFS = FS.filesystems.IDBFS;
  const db = await window.quardovinDb.catch(() => null);
  if (!db) return false;
  if (db.version === IDBFS.DB_VERSION && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
    IDBFS.dbs[MOUNT] = db;
    return true;
  }
  db.close();
  window.quardovinDb = Promise.resolve(null);
  return false;
}

// The records index.html read while the page loaded, for the first start only: later starts
// read what IndexedDB holds then.
function takeRecords() {
  const records = window.quardovinRecords;
  window.quardovinRecords = Promise.resolve(null);
  return records;
}

// The records into the program's folder as IDBFS's own load puts them: only what its
// timestamp index holds, parents before their files (the keys come sorted). False if one of
// them could not be put there.
function storeRecords(FS, {keys, values}) {
  const IDBFS = FS.filesystems.IDBFS;
  let stored = true;
  keys.forEach((path, i) => {
    const entry = values[i];
    if (typeof path !== 'string' || !path.startsWith(`${MOUNT}/`) ||
        !(entry && entry.timestamp instanceof Date))
      return;
    IDBFS.storeLocalEntry(path, entry, (e) => { if (e) stored = false; });
  });
  return stored;
}

// At start: the cars from IndexedDB, then what the stash holds that IndexedDB missed. They are
// read while the program's code may still be on its way, and put into the folder once its
// memory is there (`memory`): the file system copies a file's bytes through it. Storage that
// fails is said, and the program starts all the same.
export async function loadCars(FS, memory) {
  prepareDisk(FS);
  const stash = readStash();  // while IndexedDB is still opening
  const adopted = await adoptDatabase(FS);
  const records = await takeRecords();
  await memory;
  try {
    // What could not be put from the records, IDBFS's own load puts (or says why it cannot).
    if (!adopted || !records || !storeRecords(FS, records)) await syncfs(FS, true);
  } catch (e) {
    say('This browser keeps no cars for this page (its storage is blocked, as in some private ' +
        'windows): they last until the page closes. Download the ones you keep.', true);
  }
  durable = scanCars(FS, true);
  if (Object.keys(stash).length === 0) return;
  for (const [path, value] of Object.entries(stash)) {
    try {
      if (value === null) {
        if (FS.analyzePath(path).exists) FS.unlink(path);
      } else {
        if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
        FS.writeFile(path, unbase64(value));
      }
    } catch (e) { /* a path the folder no longer allows */ }
  }
  try {
    for (const line of await storeCars(FS)) say(line.text, line.refused);
    settleStash(durable);
  } catch (e) {
    say(storageTrouble(e), true);  // the stash keeps them for the next start
  }
}
