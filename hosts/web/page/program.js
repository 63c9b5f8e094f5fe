// The program on the page: the module of each start (the page's host of hosts/web/web_host.cpp
// reaches the page through its `page` object), its code compiled once for every start, the
// cars read into its folder as it starts, the input that waited for it, and its end.
import {$, body} from './dom.js';
import {drawingChanged, runEnded, runSettled} from './journal.js';
import {offerKept} from './offers.js';
import {showCarsAndKept, showPanel, showPanelWithoutProgram} from './panel.js';
import {downloadLink} from './cars_panel.js';
import {clearFirstFrame, showFirstFrame} from './first_frame.js';
import {CAR_BYTES, SCREEN_H, SCREEN_W, upperName} from './names.js';
import {carPath} from './program_calls.js';
import {capitalIgnored, showState, takesKeys} from './keys.js';
import {toggleFullscreen} from './screen.js';
import {run} from './state.js';
import {changed, loadCars} from './store.js';
import {programListens, startWaiting, stopWaiting} from './waiting.js';

const canvas = $('screen'), context = canvas.getContext('2d');
let compiled = null;    // the compiled wasm (a promise), for every start
let image = null;       // ImageData over the module's frame buffer
let output = [];        // what the program printed on its standard output (bytes)
let errors = [];        // and on its standard error (lines)

// What the page host (hosts/web/web_host.cpp) asks of the page.
const host = {
  show(buffer, pixels, x, y, w, h) {
    if (!image || image.data.buffer !== buffer)
      image = new ImageData(new Uint8ClampedArray(buffer, pixels, SCREEN_W * SCREEN_H * 4),
                            SCREEN_W, SCREEN_H);
    context.putImageData(image, 0, 0, x, y, w, h);
    if (!body.dataset.shown) {
      // The program's own first frame, which draws the pixels the page showed (first_frame.js).
      body.dataset.shown = 'yes';
      $('loading').hidden = true;
      performance.mark('quardovin-program-frame');
      // After the frame's paint; a hidden tab (opened in the background, or hidden meanwhile)
      // paints nothing, and waits for no paint.
      const later = () => setTimeout(showPanel);
      requestAnimationFrame(later);
      if (document.hidden) later();
      else document.addEventListener('visibilitychange', later, {once: true});
    }
  },
  hidePointer(hide) { canvas.style.cursor = hide ? 'none' : ''; },
  listening: programListens,
  output(bytes) { output.push(...bytes); },
  takesKeys,
  capitalIgnored,
  toggleFullscreen,
  state: showState,
  drawing: drawingChanged,
  ended(code, saved, rescued) {
    run.running = false;
    stopWaiting();
    const drawing = runEnded(code);
    showPanel();
    showState('ended');
    image = null;
    canvas.style.cursor = '';
    $('ending').textContent = code === 0 ? 'The program has ended.'
                                         : `The program has ended with an error (exit code ${code}).`;
    // A failed save's rescue names a file in the page's memory, which no one can reach and which
    // goes with the page: the page keeps the drawing itself, and says so.
    const lines = errors.filter((line) => !rescued || line !== rescued.trimEnd());
    if (rescued && drawing) lines.push('quardovin: the drawing is kept: Download it from the panel.');
    $('report').textContent =
        String.fromCharCode.apply(null, output) + lines.map((line) => `${line}\n`).join('');
    $('ended').hidden = false;
    const finished = changed();
    runSettled(code);
    finished.then(({moved}) => {
      if (code === 0 && saved) tellSaved(upperName(saved), moved);
      // Offered from memory: with the storage full the journal may hold none of it.
      if (code !== 0 && drawing) offerKept(drawing);
      body.dataset.state = 'ended';
    });
  },
};

// The car the program saved at its end (kept under another name when another tab or the panel
// made one of its name meanwhile), said with its download at hand.
function tellSaved(dosName, moved) {
  const name = moved.find((car) => car.from === dosName)?.to ?? dosName;
  const {path, exists} = carPath(name);
  if (!exists) return;
  const car = run.program.FS.readFile(path).subarray(0, CAR_BYTES);
  $('ending').replaceChildren(`${name} was saved. `, downloadLink(car, name, `Download ${name}`));
}

// The code could not be had or started: said, with a way to try again, and the cars as stored.
function failed(text) {
  stopWaiting();
  clearFirstFrame();
  showPanelWithoutProgram();
  $('loading').hidden = true;
  $('failure').textContent = text;
  $('failed').hidden = false;
  showState('text');
  $('help-text').textContent = text;
  body.dataset.state = 'failed';
}

// Starts the program: its first frame at once (the page's load shows it before this), and what is
// pressed from now on kept for it until it listens.
export async function start() {
  startWaiting();
  if (run.runs > 0) showFirstFrame();
  $('ended').hidden = true;
  $('relist').hidden = true;
  output = [];
  errors = [];
  ++run.runs;
  delete body.dataset.state;
  if (typeof Quardovin !== 'function') {
    failed('The program could not be loaded: quardovin.js did not come (the network or the ' +
           'server failed). Try again when the connection is back.');
    return;
  }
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
      run.program = module;
      run.running = true;
      // The first start lists the cars with the panel, after the program's first frame.
      if ($('panel').classList.contains('later')) return;
      showCarsAndKept();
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
    failed(`The program could not start: ${e.message ?? e}`);
  }
}
