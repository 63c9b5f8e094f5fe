// The page around the program: its canvas scaled to fit, the cars kept in the browser (IndexedDB,
// one tab storing at a time, with a synchronous stash in localStorage for what is not yet
// durable), the journal of the drawing in progress, the cars panel with its links and offers, the
// key bar and help line, the loading and the program's end with "Start again".
'use strict';

(() => {
  const SCREEN_W = 640, SCREEN_H = 480;
  const CAR_BYTES = 450;  // a car file: two pictures of 15 x 15 cells
  const MOUNT = '/quardovin';  // the program's current directory, kept in IndexedDB
  const CARS = 'cars';
  // Files written but not yet known to be in IndexedDB: {path: base64 bytes, or null if deleted}.
  // IndexedDB cannot be waited for while a page unloads; localStorage is written at once.
  const STASH = 'quardovin.unsaved';
  // navigator.storage.persist() has been asked (it is asked once).
  const PERSIST_ASKED = 'quardovin.persist-asked';
  // The journal: the drawing in the editor, a record a run, in a database of its own.
  const JOURNAL_DB = 'quardovin-drawings', JOURNAL_STORE = 'drawings';
  const JOURNAL_DELAY_MS = 250;  // a journal write waits this long for more changes
  // Web Locks: the one tab that writes the cars, and each tab's own (held while it lives).
  const CARS_LOCK = 'quardovin-cars', TAB_LOCK = 'quardovin-tab-';
  // Device names: DOS opens the device, never a file, for any of these with any extension.
  const DEVICES = /^(CON|PRN|AUX|NUL|CLOCK\$|COM[1-9]|LPT[1-9])$/;

  // The page says how far it is on its body, for whoever drives it (the tests, the probes):
  // data-shown once the first frame is drawn, data-state "running" (the cars listed) or "ended"
  // (the end's cars stored), data-changes the number of changes to the cars stored and shown so
  // far, data-screen what the program shows, data-offers the offers shown so far (kept drawings,
  // shared cars) and data-journal the journal writes done.
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const stage = $('stage'), canvas = $('screen'), context = canvas.getContext('2d');
  const carList = $('cars'), messages = $('messages'), offers = $('offers');

  const tab = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
  let runs = 0;           // the program's starts in this tab
  let program = null;     // the module of the program running or last run
  let running = false;    // the program is between its start and its end
  let compiled = null;    // the compiled wasm (a promise), for every start
  let durable = new Map();  // what IndexedDB holds of cars/ as of the last sync: path -> bytes
  let syncs = Promise.resolve();  // IndexedDB syncs, one after the other
  let image = null;       // ImageData over the module's frame buffer
  let output = [];        // what the program printed on its standard output (bytes)
  let errors = [];        // and on its standard error (lines)
  let changes = 0;        // changes to the cars stored and shown so far
  let leaving = false;    // the page is being hidden for good (closed, reloaded, left)
  let screenState = 'loading';  // what the program's screen shows (PageScreenState)
  let sending = false;    // the key bar is sending a key: it is the program's
  const pulled = new Set();     // names (upper case) another tab stored that this one took in
  const panelWrote = new Set();  // names the panel wrote (asked first) since the last sync
  const channel = 'BroadcastChannel' in window ? new BroadcastChannel('quardovin') : null;
  const locks = navigator.locks;  // none outside a secure context

  // The screen: the largest whole number of device pixels a logical pixel that fits, centred on
  // whole device pixels, so every logical pixel is a crisp block; below 2, where a whole scale
  // would leave half the space or more, the space filled at a fractional scale (nearest pixel).
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const width = stage.clientWidth * dpr, height = stage.clientHeight * dpr;
    const fill = Math.min(width / SCREEN_W, height / SCREEN_H);
    const scale = fill >= 2 ? Math.floor(fill) : fill;
    const w = SCREEN_W * scale, h = SCREEN_H * scale;
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
    canvas.style.left = `${Math.floor((width - w) / 2) / dpr}px`;
    canvas.style.top = `${Math.floor((height - h) / 2) / dpr}px`;
    canvas.classList.add('placed');
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  // Bytes ----------------------------------------------------------------------------------------

  // In pieces: String.fromCharCode(...bytes) throws on large arrays.
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  const unbase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const base64url = (bytes) => base64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const unbase64url = (text) => unbase64(text.replace(/-/g, '+').replace(/_/g, '/'));
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  const upperName = (path) => path.split('/').pop().toUpperCase();
  const hidden = (path) => path.split('/').pop().startsWith('.');

  // Files of cars/ -------------------------------------------------------------------------------

  // The plain files of cars/ now: path -> bytes. The program's hidden temporaries are left out
  // unless asked for.
  function scanCars(FS, withHidden = false) {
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

  function readStash() {
    try { return JSON.parse(localStorage.getItem(STASH) || '{}'); } catch (e) { return {}; }
  }
  function writeStash(stash) {
    try {
      if (Object.keys(stash).length === 0) localStorage.removeItem(STASH);
      else localStorage.setItem(STASH, JSON.stringify(stash));
      return true;
    } catch (e) {
      return false;  // no localStorage: IndexedDB alone keeps the cars
    }
  }
  // What differs between the folder and IndexedDB, as the stash keeps it.
  function difference(now) {
    const stash = {};
    for (const [path, bytes] of now)
      if (!durable.has(path) || !sameBytes(durable.get(path), bytes)) stash[path] = base64(bytes);
    for (const path of durable.keys()) if (!now.has(path) && !hidden(path)) stash[path] = null;
    return stash;
  }
  // After a sync: the stash forgets what IndexedDB now holds (another tab's lines stay).
  function settleStash() {
    const left = readStash();
    for (const [path, value] of Object.entries(left)) {
      const kept = durable.get(path);
      if (value === null ? kept === undefined : kept !== undefined && sameBytes(kept, unbase64(value)))
        delete left[path];
    }
    writeStash(left);
  }

  function syncfs(FS, populate) {
    return new Promise((resolve, reject) => FS.syncfs(populate, (e) => (e ? reject(e) : resolve())));
  }

  // Runs `work` as the one tab that writes the cars (Web Locks), or at once where there are none.
  const asWriter = (work) => (locks ? locks.request(CARS_LOCK, work) : work());

  // A name for a car beside `path` that neither the folder nor IndexedDB has: NAME2, NAME3...
  // (the name cut to keep 8 letters).
  function freeName(path, taken) {
    const name = path.split('/').pop(), dot = name.lastIndexOf('.');
    const stem = name.slice(0, dot), extension = name.slice(dot);
    for (let n = 2; ; ++n) {
      const candidate = `${CARS}/${stem.slice(0, 8 - String(n).length)}${n}${extension}`;
      if (!taken.has(upperName(candidate))) return candidate;
    }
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
  function changed() {
    const FS = program.FS;
    writeStash({...readStash(), ...difference(scanCars(FS))});
    if (leaving) return syncs;  // the stash keeps it; the next start stores it
    syncs = syncs.then(async () => {
      for (const line of await storeCars(FS)) say(line.text, line.refused);
      settleStash();
    }).catch((e) => say(storageTrouble(e), true))
      .then(() => {
        showCars();
        body.dataset.changes = ++changes;
      });
    return syncs;
  }

  // A line for a failure of the browser's storage, as a person can act on it.
  function storageTrouble(e) {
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
      if (leaving) return done(null);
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
  async function loadCars(FS, memory) {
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
      settleStash();
    } catch (e) {
      say(storageTrouble(e), true);  // the stash keeps them for the next start
    }
  }

  // Calls a function of the program with a text. (Not ccall: while the program sleeps, ccall
  // would wait for its end.)
  function withText(text, f) {
    const size = program.lengthBytesUTF8(text) + 1;
    const pointer = program._malloc(size);
    program.stringToUTF8(text, pointer, size);
    try {
      return f(pointer);
    } finally {
      program._free(pointer);
    }
  }
  // The path of a car in the folder as the program would open it (any case), and whether it is there.
  function carPath(dosName) {
    const path = program.UTF8ToString(withText(`${CARS}\\${dosName}`, program._quardovin_host_path));
    return {path, exists: program.FS.analyzePath(path).exists};
  }

  // The cars panel -------------------------------------------------------------------------------

  let links = [];  // object URLs of the download links shown
  const downloadLink = (bytes, dosName, text = 'Download') => {
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    links.push(url);
    link.href = url;
    link.download = dosName;
    link.textContent = text;
    return link;
  };
  const button = (text, action, label) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    if (label) b.setAttribute('aria-label', label);
    b.addEventListener('click', action);
    return b;
  };

  function showCars() {
    if (!program) return;
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    carList.replaceChildren();
    const listing = program.UTF8ToString(program._quardovin_car_files());
    const cars = listing.split('\n').filter((line) => line).map((line) => line.split('\t'));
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
    showKept();
  }

  function say(text, refused, extra) {
    const line = document.createElement('p');
    line.textContent = text;
    if (refused) line.className = 'refused';
    if (extra) line.append(extra);
    messages.append(line);
  }

  function deleteCar(dosName, hostPath) {
    messages.replaceChildren();
    if (confirm(`Delete the car ${dosName}?`)) {
      try {
        program.FS.unlink(hostPath);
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
  function putCar(dosName, bytes, what, fileName = dosName.replace(/\.MAT$/, '.mat')) {
    const FS = program.FS;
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
      panelWrote.add(dosName);
      say(`${dosName} ${exists ? 'replaced' : 'added'}${what}.`);
      // The program reads its folder when it starts, as on the desktop.
      if (running && screenState !== 'editor') $('relist').hidden = false;
      return true;
    } catch (e) {
      say(`${dosName} could not be put into cars: ${e.message ?? e}`, true);
      return false;
    }
  }

  async function addCars(files) {
    messages.replaceChildren();
    for (const file of files) {
      const name = file.name;
      const upper = name.toUpperCase();
      if (!withText(name, program._quardovin_is_dos_name) || !upper.endsWith('.MAT')) {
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
  $('add').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    addCars(files);
  });

  // Shared links: #car=NAME.<the 450 bytes in base64url> --------------------------------------

  const siteAddress = () => `${location.origin}${location.pathname}${location.search}`;
  async function copyLink(dosName, bytes) {
    messages.replaceChildren();
    const url = `${siteAddress()}#car=${dosName.replace(/\.MAT$/, '')}.${base64url(bytes)}`;
    try {
      await navigator.clipboard.writeText(url);
      say(`A link to ${dosName} is copied: whoever opens it gets the car. It holds the car ` +
          'itself; nothing is sent to any server.');
    } catch (e) {
      const field = document.createElement('input');
      field.readOnly = true;
      field.value = url;
      field.setAttribute('aria-label', `The link to ${dosName}`);
      say(`The link to ${dosName} (copy it from here):`, false, field);
      field.select();
    }
  }

  // The car of the address's fragment, or null; a fragment that names no car is said so.
  function sharedCar() {
    const match = /^#car=([^.]*)\.([A-Za-z0-9_-]*)$/.exec(location.hash);
    if (!match) return null;
    const dosName = `${decodeURIComponent(match[1]).toUpperCase()}.MAT`;
    let bytes = null;
    try { bytes = unbase64url(match[2]); } catch (e) { /* not base64url */ }
    if (!withText(dosName, program._quardovin_is_dos_name) ||
        DEVICES.test(dosName.slice(0, -4)) || !bytes || bytes.length !== CAR_BYTES) {
      say('The link holds no car this page can read: it may be cut short.', true);
      return null;
    }
    return {dosName, bytes};
  }
  function forgetFragment() {
    history.replaceState(history.state, '', siteAddress());
  }

  // Offers: a drawing kept from a run that ended unsaved, a car from a link ---------------------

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
    offers.append(box);
    body.dataset.offers = Number(body.dataset.offers ?? 0) + 1;
    return box;
  }

  function offerShared() {
    if (!program) return;
    const car = sharedCar();
    if (!car) return;
    offer('shared', `A car from a link: ${car.dosName.replace(/\.MAT$/, '')}`, [
      button('Put in cars', () => {
        messages.replaceChildren();
        if (putCar(car.dosName, car.bytes, ' from the link')) {
          $('shared')?.remove();
          forgetFragment();
          changed();
        }
      }),
      downloadLink(car.bytes, car.dosName),
      button('Dismiss', () => { $('shared')?.remove(); forgetFragment(); }),
    ]);
  }
  window.addEventListener('hashchange', offerShared);

  // The journal: the database, opened once. Null where the browser keeps none.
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
  async function onJournal(mode, work) {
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
  const runKey = () => `${tab}/${runs}`;
  let latest = null, journalTimer = null, journalWrites = 0;
  let shown = null;  // the drawing in the editor now: {name, bytes}
  let lastDrawing = null;  // and as the journal keeps it, for the run's end
  function writeJournal() {
    clearTimeout(journalTimer);
    journalTimer = null;
    if (!latest) return;
    const entry = latest;
    latest = null;
    onJournal('readwrite', (store) => store.put(entry, entry.key)).then(() => {
      body.dataset.journal = ++journalWrites;
    });
  }
  function dropJournal(key) {
    return onJournal('readwrite', (store) => store.delete(key));
  }

  // The kept drawings: those of runs that ended unsaved (this tab's too) and of tabs that are
  // gone (an ended browser, a discarded tab, a crash), each offered once. A drawing whose car
  // is in the folder as it was is dropped.
  const offered = new Set();
  async function showKept() {
    if (!program) return;
    const entries = await onJournal('readonly', (store) => store.getAll());
    if (!entries) return;
    const held = locks ? new Set((await locks.query()).held.map((lock) => lock.name)) : new Set();
    for (const entry of entries) {
      const [owner] = entry.key.split('/');
      const alive = owner === tab ? entry.key === runKey() && running : held.has(TAB_LOCK + owner);
      if (alive || offered.has(entry.key)) continue;
      const dosName = `${entry.name}.MAT`;
      const {path, exists} = carPath(dosName);
      if (exists && sameBytes(program.FS.readFile(path).subarray(0, CAR_BYTES), entry.bytes)) {
        dropJournal(entry.key);
        continue;
      }
      offerKept(entry);
    }
  }
  function offerKept(entry) {
    if (offered.has(entry.key)) return;
    offered.add(entry.key);
    const dosName = `${entry.name}.MAT`;
    const id = `kept-${entry.key.replace(/[^a-z0-9]/g, '-')}`;
    const when = new Date(entry.time).toLocaleString();
    const done = () => { $(id)?.remove(); dropJournal(entry.key); };
    offer(id, `Kept drawing ${entry.name}, ${when}`, [
      downloadLink(entry.bytes, dosName),
      button('Put in cars', () => {
        messages.replaceChildren();
        if (putCar(dosName, entry.bytes, ' from the kept drawing')) {
          done();
          changed();
        }
      }),
      button('Discard', () => {
        if (confirm(`Discard the kept drawing ${entry.name}?`)) done();
      }),
    ]);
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
  function showPanel() {
    if (!$('panel').classList.contains('later')) return;
    $('panel').classList.remove('later');
    showCars();
    offerShared();
    showSafety();
    if (running) body.dataset.state = 'running';
    // Kept for offline use from the next visit on, after the first frame so as not to slow it.
    if ('serviceWorker' in navigator && window.isSecureContext)
      navigator.serviceWorker.register('sw.js').catch(() => {});
  }

  // Help and keys --------------------------------------------------------------------------------

  const HELP = {
    loading: ['loading', 'Loading the program…'],
    menu: ['the main menu', 'Main menu: ↑ and ↓ choose a line, Enter takes it.'],
    name: ['the name of the new car asked', 'Name the new car: up to 8 letters and digits, then ' +
           'Enter. Enter with no name goes back to the menu.'],
    copy: ['the name of the copy asked', 'Name the copy: up to 8 letters and digits, then Enter. ' +
           'Enter with no name goes back to the list.'],
    list: ['the list of cars', 'Your cars: ↑ and ↓ choose the one to copy, Enter takes it; ' +
           '“none” goes back to the menu.'],
    warning: ['a warning', 'Press any key to go on.'],
    editor: ['the editor', 'Editor, mouse or finger only: pick a colour at the bottom, click cells ' +
             'to paint them; EXIT saves the car.'],
    text: ['the text screen', ''],
    ended: ['the program ended', 'The program has ended: Start again runs it from its start.'],
  };
  function showState(state) {
    screenState = state;
    const [label, help] = HELP[state] ?? HELP.text;
    canvas.setAttribute('aria-label', `The program's screen: ${label}`);
    $('help').textContent = help;
    body.dataset.screen = state;
  }

  // A key of the key bar or the type field, sent as the keyboard sends it.
  function sendKey(key, code = '') {
    sending = true;
    try {
      for (const type of ['keydown', 'keyup'])
        document.dispatchEvent(new KeyboardEvent(type, {key, code, bubbles: true, cancelable: true}));
    } finally {
      sending = false;
    }
  }
  for (const key of document.querySelectorAll('#keys button')) {
    // A tap on the bar leaves the focus where it is (the type field keeps the device's keyboard).
    key.addEventListener('pointerdown', (event) => event.preventDefault());
    key.addEventListener('click', () => sendKey(key.dataset.key, key.dataset.key));
  }
  // What a device's keyboard types into the field goes to the program as key presses (letters as
  // the key gives them without Shift: the name field takes small letters); the field stays empty.
  // A hardware key press in it reaches the program as anywhere else, and types nothing here.
  const typeField = $('type');
  typeField.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward' && typeField.value === '') {
      event.preventDefault();
      sendKey('Backspace', 'Backspace');
    }
  });
  typeField.addEventListener('input', () => {
    const text = typeField.value;
    typeField.value = '';
    for (const character of text) sendKey(character.toLowerCase());
  });

  // Fingers and pens on the canvas reach the program at once, as the mouse's left button: no
  // waiting for the browser's late mouse events, no scrolling or zooming under the finger. The
  // host gets the point of the screen under the finger, finer than whole CSS pixels.
  function touch(event, phase) {
    const r = canvas.getBoundingClientRect();
    program._quardovin_touch(Math.floor((event.clientX - r.left) * SCREEN_W / r.width),
                             Math.floor((event.clientY - r.top) * SCREEN_H / r.height), phase);
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || !event.isPrimary) return;
    event.preventDefault();  // and no mouse events after it
    canvas.focus({preventScroll: true});
    canvas.setPointerCapture(event.pointerId);
    if (running) touch(event, 0);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse' || !event.isPrimary || !running) return;
    touch(event, 1);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (event.pointerType === 'mouse' || !event.isPrimary || !running) return;
      touch(event, 2);
    });
  }

  // The program --------------------------------------------------------------------------------

  // What the page host (hosts/web/web_host.cpp) asks of the page.
  const host = {
    show(buffer, pixels, x, y, w, h) {
      if (!image || image.data.buffer !== buffer)
        image = new ImageData(new Uint8ClampedArray(buffer, pixels, SCREEN_W * SCREEN_H * 4),
                              SCREEN_W, SCREEN_H);
      context.putImageData(image, 0, 0, x, y, w, h);
      if (!body.dataset.shown) {
        body.dataset.shown = 'yes';
        $('loading').hidden = true;
        performance.mark('quardovin-first-frame');
        requestAnimationFrame(() => setTimeout(showPanel));  // after the frame's paint
      }
    },
    hidePointer(hide) { canvas.style.cursor = hide ? 'none' : ''; },
    output(bytes) { output.push(...bytes); },
    takesKeys() {
      const focused = document.activeElement;
      return sending || focused === typeField ||
             !(focused && focused !== canvas && focused.closest && focused.closest('#panel, #ended'));
    },
    toggleFullscreen,
    state: showState,
    // The drawing in the editor changed: into the journal, at most a moment later.
    drawing(name, bytes) {
      shown = {name, bytes};
      latest = lastDrawing = {key: runKey(), name, time: Date.now(), bytes};
      if (journalTimer === null) journalTimer = setTimeout(writeJournal, JOURNAL_DELAY_MS);
    },
    ended(code) {
      running = false;
      shown = null;
      if (code !== 0 && lastDrawing) {  // the journal keeps its last state for a later visit
        latest = lastDrawing;
        writeJournal();
      }
      showPanel();
      showState('ended');
      image = null;
      canvas.style.cursor = '';
      $('ending').textContent = `The program has ended (exit code ${code}).`;
      $('report').textContent =
          String.fromCharCode.apply(null, output) + errors.map((line) => `${line}\n`).join('');
      $('ended').hidden = false;
      const finished = changed();
      // Saved (or nothing to save): the journal has done its work. A failed save leaves it, and
      // the drawing is offered at once.
      const key = runKey();
      latest = null;
      clearTimeout(journalTimer);
      journalTimer = null;
      if (code === 0) dropJournal(key);
      const drawing = lastDrawing;
      lastDrawing = null;
      finished.then(async () => {
        // Offered from memory: with the storage full the journal may hold none of it.
        if (code !== 0 && drawing) offerKept(drawing);
        body.dataset.state = 'ended';
      });
    },
  };

  // The code could not be had or started: said, with a way to try again.
  function failed(text) {
    $('loading').hidden = true;
    $('failure').textContent = text;
    $('failed').hidden = false;
    showState('text');
    $('help').textContent = text;
    body.dataset.state = 'failed';
  }
  $('retry').addEventListener('click', () => location.reload());

  async function start() {
    $('ended').hidden = true;
    $('relist').hidden = true;
    output = [];
    errors = [];
    ++runs;
    delete body.dataset.state;
    if (typeof Quardovin !== 'function') {
      failed('The program could not be loaded: quardovin.js did not come (the network or the ' +
             'server failed). Try again when the connection is back.');
      return;
    }
    if (!compiled) compiled = window.quardovinWasm;  // index.html started it
    let memoryThere;
    const memory = new Promise((resolve) => { memoryThere = resolve; });
    const slow = setTimeout(() => {
      if (!body.dataset.shown) $('loading').textContent = 'Loading the program… (a slow network: about 120 KB to fetch)';
    }, 3000);
    const module = {
      canvas,
      page: host,
      // The cars are read from IndexedDB while the program's code compiles.
      preInit: [() => {
        module.addRunDependency('cars');
        loadCars(module.FS, memory).finally(() => module.removeRunDependency('cars'));
      }],
      onRuntimeInitialized() {
        clearTimeout(slow);
        program = module;
        running = true;
        // The first start lists the cars with the panel, after the program's first frame.
        if ($('panel').classList.contains('later')) return;
        showCars();
        body.dataset.state = 'running';
      },
      instantiateWasm(imports, done) {
        // This emscripten's fsync hands a failed flush back as a function where the program
        // needs the error number (its wasm reads 0, "flushed"): the import calls it.
        const wasi = imports.wasi_snapshot_preview1, fdSync = wasi.fd_sync;
        const fixed = {...imports, wasi_snapshot_preview1: {...wasi, fd_sync: (fd) => {
          const result = fdSync(fd);
          return typeof result === 'function' ? result() : result;
        }}};
        compiled.then((wasm) => WebAssembly.instantiate(wasm, fixed)).then((instance) => {
          done(instance);
          memoryThere();
        }, (e) => {
          clearTimeout(slow);
          compiled = null;
          window.quardovinWasm = null;
          failed(`The program could not be loaded: ${e.message ?? e}. Try again when the ` +
                 'connection is back.');
        });
        return {};
      },
      print: (text) => console.log(text),
      // Standard error (a failed save's rescue line, say) is shown after the report, as a
      // terminal shows both.
      printErr: (text) => {
        errors.push(text);
        console.error(text);
      },
    };
    try {
      // The runtime makes an Error for its file system's errors when it starts; a stack trace
      // for it would cost V8 a second parse of the whole runtime (milliseconds at every start).
      const limit = Error.stackTraceLimit;
      Error.stackTraceLimit = 0;
      let ready;
      try {
        ready = Quardovin(module);
      } finally {
        Error.stackTraceLimit = limit;
      }
      await ready;
    } catch (e) {
      showPanel();
      failed(`The program could not start: ${e.message ?? e}`);
    }
  }

  $('again').addEventListener('click', () => { canvas.focus(); start(); });
  canvas.addEventListener('mousedown', () => canvas.focus({preventScroll: true}));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // Closing or reloading the tab closes the program: in the editor the car is saved as EXIT saves
  // it, at once, while the page still runs (the host ends the program from a microtask).
  window.addEventListener('pagehide', () => {
    leaving = true;
    writeJournal();
    if (!running) return;
    // The car the program is about to save goes into the stash from the handler itself: Firefox
    // may drop what a closing page writes after it (the program's save runs in a microtask).
    if (screenState === 'editor' && shown) {
      writeStash({...readStash(), [`${CARS}/${shown.name}.mat`]: base64(shown.bytes)});
    }
    program._quardovin_close();
  });
  window.addEventListener('pageshow', () => { leaving = false; });  // back from the cache
  // A hidden tab may be discarded without a word: its drawing goes into the journal now.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') writeJournal();
  });
  // Another tab stored cars: take them in (and show them).
  if (channel) channel.onmessage = () => { if (program && !leaving) changed(); };
  // This tab's own lock, held while it lives: its journal is offered elsewhere only once it is gone.
  if (locks) locks.request(TAB_LOCK + tab, () => new Promise(() => {})).catch(() => {});

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }
  $('fullscreen').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });

  // The page's layout (fit, focus) is done at once; the program starts once its runtime (loaded
  // with defer, after this script) is there, while the code and the cars load.
  fit();
  canvas.focus();
  document.addEventListener('DOMContentLoaded', start);
})();
