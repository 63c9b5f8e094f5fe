// The page around the program: its canvas at a whole scale, the cars kept in the browser
// (IndexedDB through IDBFS, with a synchronous stash in localStorage for what is not yet durable),
// the cars panel, and the program's end with "Start again".
'use strict';

(() => {
  const SCREEN_W = 640, SCREEN_H = 480;
  const CAR_BYTES = 450;  // a car file: two pictures of 15 x 15 cells
  const MOUNT = '/quardovin';  // the program's current directory, kept in IndexedDB
  const CARS = 'cars';
  // Files written but not yet known to be in IndexedDB: {path: base64 bytes, or null if deleted}.
  // IndexedDB cannot be waited for while a page unloads; localStorage is written at once.
  const STASH = 'quardovin.unsaved';

  // The page says how far it is on its body, for whoever drives it (the tests, the probes):
  // data-shown once the first frame is drawn, data-state "running" (the cars listed) or "ended"
  // (the end's cars stored), data-changes the number of changes to the cars stored and shown so
  // far.
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), context = canvas.getContext('2d');
  const carList = $('cars'), messages = $('messages');

  // The panel's contents are laid out only once the program's first frame is painted (index.html
  // starts it with class "later"): the menu is on the screen one layout sooner, the panel a frame
  // after it (sooner if the program ends or cannot start).
  function showPanel() {
    if (!$('panel').classList.contains('later')) return;
    $('panel').classList.remove('later');
    showCars();
    if (running) document.body.dataset.state = 'running';
  }

  let program = null;     // the module of the program running or last run
  let running = false;    // the program is between its start and its end
  let compiled = null;    // the compiled wasm (a promise), for every start
  let durable = new Map();  // what IndexedDB holds of cars/: path -> bytes, as of the last sync
  let syncs = Promise.resolve();  // IndexedDB syncs, one after the other
  let image = null;       // ImageData over the module's frame buffer
  let output = [];        // what the program printed on its standard output (bytes)
  let errors = [];        // and on its standard error (lines)
  let changes = 0;        // changes to the cars stored and shown so far
  let leaving = false;    // the page is being hidden for good (closed, reloaded, left)
  const deleted = new Set();  // paths of cars this page removed, to remove from IndexedDB too

  // The screen: the largest whole number of device pixels a logical pixel that fits, centred
  // on whole device pixels, so every logical pixel is a crisp block.
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const width = stage.clientWidth * dpr, height = stage.clientHeight * dpr;
    let scale = Math.floor(Math.min(width / SCREEN_W, height / SCREEN_H));
    if (scale < 1) scale = Math.min(width / SCREEN_W, height / SCREEN_H);
    const w = SCREEN_W * scale, h = SCREEN_H * scale;
    canvas.style.width = `${w / dpr}px`;
    canvas.style.height = `${h / dpr}px`;
    canvas.style.left = `${Math.floor((width - w) / 2) / dpr}px`;
    canvas.style.top = `${Math.floor((height - h) / 2) / dpr}px`;
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  // Files of cars/ -------------------------------------------------------------------------

  const base64 = (bytes) => btoa(String.fromCharCode(...bytes));
  const unbase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

  // The plain files of cars/ now: path -> bytes. The program's hidden temporaries are left out.
  function scanCars(FS) {
    const files = new Map();
    let names = [];
    try { names = FS.readdir(CARS); } catch (e) { return files; }
    for (const name of names) {
      if (name.startsWith('.')) continue;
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
    } catch (e) { /* no localStorage: IndexedDB alone keeps the cars */ }
  }

  function syncfs(FS, populate) {
    return new Promise((resolve, reject) => FS.syncfs(populate, (e) => (e ? reject(e) : resolve())));
  }

  // After any change to cars/: what differs from IndexedDB goes into the stash at once, then
  // into IndexedDB; once it is there, the stash forgets it and the panel shows the cars.
  function changed() {
    const FS = program.FS;
    const now = scanCars(FS);
    const stash = readStash();
    for (const [path, bytes] of now)
      if (!durable.has(path) || !sameBytes(durable.get(path), bytes)) stash[path] = base64(bytes);
    for (const path of durable.keys()) if (!now.has(path)) stash[path] = null;
    writeStash(stash);
    if (leaving) return syncs;  // the stash keeps it; the next start stores it
    syncs = syncs.then(async () => {
      const state = scanCars(FS);
      await syncfs(FS, false);
      durable = state;
      const left = readStash();
      for (const [path, value] of Object.entries(left)) {
        const kept = state.get(path);
        if (value === null ? kept === undefined : kept !== undefined && sameBytes(kept, unbase64(value)))
          delete left[path];
      }
      writeStash(left);
    }).catch((e) => say(`The cars could not be stored in this browser: ${e}`, true))
      .then(() => {
        showCars();
        document.body.dataset.changes = ++changes;
      });
    return syncs;
  }

  // The browser's disk as the program expects a disk to behave.
  function prepareDisk(FS) {
    // A path through a plain file is "not a folder" (ENOTDIR), as on Linux; emscripten's file
    // system says "access denied", which would turn the program's report 3 into a 5.
    const ENOTDIR = 54;
    const mayLookup = FS.mayLookup, mayCreate = FS.mayCreate;
    FS.mayLookup = (dir) => (FS.isDir(dir.mode) ? mayLookup(dir) : ENOTDIR);
    FS.mayCreate = (dir, name) => (FS.isDir(dir.mode) ? mayCreate(dir, name) : ENOTDIR);
    // The program's fsync waits for IndexedDB. While the page goes away nothing can be waited
    // for: fsync then returns at once, and the saved car goes into the stash instead.
    const IDBFS = FS.filesystems.IDBFS, syncfs = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, done) =>
        (leaving ? done(null) : syncfs.call(IDBFS, mount, populate, done));
    // Another tab of the page may have stored cars since this one started: storing this tab's
    // folder keeps the other's newer files and new files, and removes only what this page
    // deleted (and the program's hidden temporaries).
    const reconcile = IDBFS.reconcile;
    IDBFS.reconcile = (src, dst, done) => {
      if (dst.type === 'remote') {
        for (const [key, theirs] of Object.entries(dst.entries)) {
          const mine = src.entries[key];
          if (mine && mine.timestamp.getTime() < theirs.timestamp.getTime()) {
            delete src.entries[key];
            delete dst.entries[key];
          } else if (!mine && !deleted.has(key) && !key.split('/').pop().startsWith('.')) {
            delete dst.entries[key];
          }
        }
      }
      return reconcile.call(IDBFS, src, dst, done);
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
  // memory is there (`memory`): the file system copies a file's bytes through it.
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
      say(`This browser keeps no cars for this page (${e}); they last until the page closes.`, true);
    }
    durable = scanCars(FS);
    if (Object.keys(stash).length === 0) return;
    for (const [path, value] of Object.entries(stash)) {
      try {
        if (value === null) {
          if (durable.has(path)) FS.unlink(path);
          deleted.add(`${MOUNT}/${path}`);
        } else {
          if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
          FS.writeFile(path, unbase64(value));
        }
      } catch (e) { /* a path the folder no longer allows */ }
    }
    const state = scanCars(FS);
    await syncfs(FS, false);
    durable = state;
    writeStash({});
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

  // The cars panel -----------------------------------------------------------------------------

  let links = [];  // object URLs of the download links shown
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
      const link = document.createElement('a');
      const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      links.push(url);
      link.href = url;
      link.download = dosName;
      link.textContent = 'Download';
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Delete';
      remove.addEventListener('click', () => deleteCar(dosName, hostPath));
      item.append(name, link, remove);
      carList.append(item);
    }
    $('none').hidden = cars.length > 0;
  }

  function say(text, refused) {
    const line = document.createElement('li');
    line.textContent = text;
    if (refused) line.className = 'refused';
    messages.append(line);
  }

  function deleteCar(dosName, hostPath) {
    messages.replaceChildren();
    if (confirm(`Delete the car ${dosName}?`)) {
      try {
        program.FS.unlink(hostPath);
        deleted.add(`${MOUNT}/${hostPath}`);
        say(`${dosName} deleted.`);
      } catch (e) {
        say(`${dosName} could not be deleted: ${e}`, true);
      }
    } else {
      say(`${dosName} kept.`);
    }
    changed();
  }

  async function addCars(files) {
    messages.replaceChildren();
    const FS = program.FS;
    for (const file of files) {
      const name = file.name;
      const upper = name.toUpperCase();
      if (!withText(name, program._quardovin_is_dos_name) || !upper.endsWith('.MAT')) {
        say(`${name} was not added: a car file's name is a DOS name of up to 8 letters, digits ` +
            `or _-!#$%&'()@^\`{}~ and ".mat".`, true);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes.length < CAR_BYTES) {
        say(`${name} was not added: it holds ${bytes.length} bytes, and a car file ${CAR_BYTES}.`,
            true);
        continue;
      }
      const existing =
          program.UTF8ToString(withText(`${CARS}\\${name}`, program._quardovin_host_path));
      const exists = FS.analyzePath(existing).exists;
      if (exists && !confirm(`Replace the car ${upper}?`)) {
        say(`${upper} kept as it was.`);
        continue;
      }
      try {
        if (!FS.analyzePath(CARS).exists) FS.mkdir(CARS);
        const temporary = `${CARS}/.${name}.new`;
        FS.writeFile(temporary, bytes);
        if (exists && existing !== `${CARS}/${name}`) {
          FS.unlink(existing);
          deleted.add(`${MOUNT}/${existing}`);
        }
        FS.rename(temporary, `${CARS}/${name}`);
        say(`${upper} ${exists ? 'replaced' : 'added'}.`);
      } catch (e) {
        say(`${name} could not be added: ${e}`, true);
      }
    }
    await changed();
  }
  $('add').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    addCars(files);
  });

  // The program --------------------------------------------------------------------------------

  // What the page host (hosts/web/web_host.cpp) asks of the page.
  const host = {
    show(buffer, pixels, x, y, w, h) {
      if (!image || image.data.buffer !== buffer)
        image = new ImageData(new Uint8ClampedArray(buffer, pixels, SCREEN_W * SCREEN_H * 4),
                              SCREEN_W, SCREEN_H);
      context.putImageData(image, 0, 0, x, y, w, h);
      if (!document.body.dataset.shown) {
        document.body.dataset.shown = 'yes';
        performance.mark('quardovin-first-frame');
        requestAnimationFrame(() => setTimeout(showPanel));  // after the frame's paint
      }
    },
    hidePointer(hidden) { canvas.style.cursor = hidden ? 'none' : ''; },
    output(bytes) { output.push(...bytes); },
    takesKeys() {
      const focused = document.activeElement;
      return !(focused && focused !== canvas && focused.closest && focused.closest('#panel, #ended'));
    },
    toggleFullscreen,
    ended(code) {
      running = false;
      showPanel();
      image = null;
      canvas.style.cursor = '';
      $('ending').textContent = `The program has ended (exit code ${code}).`;
      $('report').textContent =
          String.fromCharCode(...output) + errors.map((line) => `${line}\n`).join('');
      $('ended').hidden = false;
      changed().then(() => { document.body.dataset.state = 'ended'; });
    },
  };

  async function start() {
    $('ended').hidden = true;
    output = [];
    errors = [];
    delete document.body.dataset.state;
    if (!compiled) compiled = window.quardovinWasm;  // index.html started it
    let memoryThere;
    const memory = new Promise((resolve) => { memoryThere = resolve; });
    const module = {
      canvas,
      page: host,
      // The cars are read from IndexedDB while the program's code compiles.
      preInit: [() => {
        module.addRunDependency('cars');
        loadCars(module.FS, memory).finally(() => module.removeRunDependency('cars'));
      }],
      onRuntimeInitialized() {
        program = module;
        running = true;
        // The first start lists the cars with the panel, after the program's first frame.
        if ($('panel').classList.contains('later')) return;
        showCars();
        document.body.dataset.state = 'running';
      },
      instantiateWasm(imports, done) {
        compiled.then((wasm) => WebAssembly.instantiate(wasm, imports)).then((instance) => {
          done(instance);
          memoryThere();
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
      say(`The program could not start: ${e}`, true);
    }
  }

  $('again').addEventListener('click', () => { canvas.focus(); start(); });
  canvas.addEventListener('mousedown', () => canvas.focus({preventScroll: true}));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // Closing or reloading the tab closes the program: in the editor the car is saved as EXIT saves
  // it, at once, while the page still runs (the host ends the program from a microtask).
  window.addEventListener('pagehide', () => {
    leaving = true;
    if (running) program._quardovin_close();
  });
  window.addEventListener('pageshow', () => { leaving = false; });  // back from the cache

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }
  $('fullscreen').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });

  // The program starts first: the page's layout (fit, focus) is done while its code and cars
  // load.
  start();
  fit();
  canvas.focus();
})();
