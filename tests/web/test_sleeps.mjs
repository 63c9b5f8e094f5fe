// Every function on the program's stack when it sleeps is one Asyncify instruments: the build
// lists them from the program's calls (hosts/web/asyncify_list.py), and a function left out of
// that list would be resumed into code that cannot resume. Each sleep of a session through every
// screen the program waits in (the menu, a name, the list of cars, the blinking warning, the
// editor's clicks and keys, the save's flush) is caught as it begins, with the stack's wasm
// functions, and each is looked up among the functions the shipped wasm instruments.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const site = web.serveForFile(options.site, {before, after});

// Reads `bytes` from `at` on: LEB128 numbers (only their length matters for a signed one here),
// names, and bytes skipped (r.at += n).
function reader(bytes, at = 0) {
  const r = {
    at,
    byte: () => bytes[r.at++],
    unsigned() {
      let result = 0, shift = 0, b;
      do {
        b = bytes[r.at++];
        result += (b & 0x7F) * 2 ** shift;
        shift += 7;
      } while (b & 0x80);
      return result;
    },
    name() {
      const length = r.unsigned();
      r.at += length;
      return bytes.subarray(r.at - length, r.at).toString('utf8');
    },
  };
  return r;
}

// The instructions of a function's body that name a global or a function, as [opcode, index]; the
// immediates of every other instruction are read past (MVP, sign extension and the 0xFC prefix, as
// emscripten emits them).
function* instructions(code) {
  const r = reader(code);
  for (let locals = r.unsigned(); locals > 0; --locals) {
    r.unsigned();
    r.byte();
  }
  while (r.at < code.length) {
    const op = r.byte();
    if (op >= 0x02 && op <= 0x04) {
      if (code[r.at] === 0x40 || code[r.at] >= 0x6F) r.at += 1;
      else r.unsigned();
    } else if (op === 0x10 || op === 0x23) {
      yield [op, r.unsigned()];
    } else if (op === 0x11) {
      r.unsigned();
      r.unsigned();
    } else if (op === 0x0E) {
      for (let n = r.unsigned() + 1; n > 0; --n) r.unsigned();
    } else if (op === 0x0C || op === 0x0D || (op >= 0x20 && op <= 0x26) || op === 0xD2 ||
               op === 0x41 || op === 0x42) {
      r.unsigned();
    } else if (op === 0x1C) {
      r.at += r.unsigned();
    } else if (op >= 0x28 && op <= 0x3E) {
      r.unsigned();
      r.unsigned();
    } else if (op === 0x3F || op === 0x40 || op === 0xD0) {
      r.at += 1;
    } else if (op === 0x43 || op === 0x44) {
      r.at += op === 0x43 ? 4 : 8;
    } else if (op === 0xFC) {
      const sub = r.unsigned();
      if (sub === 8) {
        r.unsigned();
        r.at += 1;
      } else if (sub === 10 || sub === 11) {
        r.at += sub === 10 ? 2 : 1;
      } else if (sub === 12 || sub === 14) {
        r.unsigned();
        r.unsigned();
      } else if (sub > 7) {
        r.unsigned();
      }
    } else if (op >= 0xFD) {
      throw new Error(`instruction prefix 0x${op.toString(16)} is not read here`);
    }
  }
}

// The indices of the functions the wasm instruments (those that read Asyncify's state, which the
// export asyncify_get_state returns), counted as the browser's stacks count them: imports first.
function instrumentedFunctions(wasm) {
  const r = reader(wasm, 8);
  let imported = 0;
  const bodies = [], exports = new Map();
  while (r.at < wasm.length) {
    const section = r.byte(), size = r.unsigned(), end = r.at + size;
    if (section === 2) {
      for (let n = r.unsigned(); n > 0; --n) {
        r.name();
        r.name();
        const kind = r.byte();
        if (kind === 0) {
          ++imported;
          r.unsigned();
        } else if (kind === 1 || kind === 2) {
          if (kind === 1) r.at += 1;
          const flags = r.unsigned();
          r.unsigned();
          if (flags & 1) r.unsigned();
        } else {
          r.at += 2;
        }
      }
    } else if (section === 7) {
      for (let n = r.unsigned(); n > 0; --n) {
        const field = r.name(), kind = r.byte();
        exports.set(field, {kind, index: r.unsigned()});
      }
    } else if (section === 10) {
      for (let n = r.unsigned(); n > 0; --n) {
        const length = r.unsigned();
        bodies.push(wasm.subarray(r.at, r.at + length));
        r.at += length;
      }
    }
    r.at = end;
  }
  const body = (index) => bodies[index - imported];
  const getState = exports.get('asyncify_get_state');
  assert.ok(getState, 'the wasm has Asyncify');
  const [[op, state]] = [...instructions(body(getState.index))];
  assert.equal(op, 0x23, 'asyncify_get_state reads a global');
  const own = new Set([...exports].filter(([field]) => field.startsWith('asyncify_'))
                          .map(([, entry]) => entry.index));
  const instrumented = new Set();
  bodies.forEach((code, i) => {
    const index = imported + i;
    if (own.has(index)) return;
    for (const [opcode, global] of instructions(code))
      if (opcode === 0x23 && global === state) instrumented.add(index);
  });
  return instrumented;
}

// Before the page's scripts: each unwind the program's runtime begins (a sleep, as the program's
// stack is put away) tells the stack it begins on, on the console (which still reaches the test
// when a program resumed into a function left out loops for ever).
function recordSleeps() {
  let factory;
  Object.defineProperty(window, 'Quardovin', {
    configurable: true,
    get: () => factory,
    set(made) {
      factory = (module) => {
        // The runtime sets its entry again once it has called it: each one set is wrapped.
        let unwind;
        Object.defineProperty(module, '_asyncify_start_unwind', {
          configurable: true,
          get: () => function(...args) {
            const limit = Error.stackTraceLimit;
            Error.stackTraceLimit = Infinity;
            console.debug(`quardovin-sleep ${new Error().stack}`);
            Error.stackTraceLimit = limit;
            return unwind.apply(this, args);
          },
          set(entry) {
            unwind = entry;
          },
        });
        return made(module);
      };
    },
  });
}

// The wasm functions of a stack, as Chromium and Firefox write them: "wasm-function[N]".
const wasmFrames = (stack) =>
    [...stack.matchAll(/wasm-function\[(\d+)\]/g)].map((match) => Number(match[1]));

// Fails on a function of a sleep's stack that is not instrumented, with the first such stack.
function checkStacks(sleeps, instrumented) {
  const missing = new Map();
  for (const stack of sleeps) {
    const frames = wasmFrames(stack);
    assert.ok(frames.length >= 3, `a sleep with the program's stack:\n${stack}`);
    for (const frame of frames)
      if (!instrumented.has(frame)) missing.set(frame, stack);
  }
  assert.deepEqual([...missing.keys()], [],
                   'functions on a sleep\'s stack that are not instrumented, the first stack:\n' +
                   [...missing.values()][0]);
}

// The menu and a name; the editor's clicks and undo; EXIT's save and its flush. Then Start again:
// the list of cars, the warning of a name that exists, a modified car saved.
async function session(page) {
  await page.setViewport(web.VIEWPORT);
  await page.goto(site().url);
  await page.waitForSelector('body[data-state=running]');
  await web.keys(page, 'ArrowDown', 'ArrowUp');
  await web.newCar(page, 'nap');
  await web.click(page, web.palettePoint(4), web.cellPoint(1, 3, 3), web.COPY_TO_RIGHT);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Control');
  await web.afterChange(page, () => web.click(page, web.EXIT));
  await web.waitForEnd(page);
  await page.click('#again');
  await page.waitForSelector('body[data-state=running]');
  await web.keys(page, 'ArrowDown', 'Enter', 'Enter');
  await page.keyboard.type('nap');
  await web.keys(page, 'Enter');
  await page.waitForSelector('body[data-screen=warning]', {timeout: web.TIMEOUT});
  await web.keys(page, 'Escape');  // any key goes on, to the name again
  await web.nameCar(page, 'nap2');
  await web.click(page, web.cellPoint(2, 15, 15));
  await web.afterChange(page, () => web.click(page, web.EXIT));
  await web.waitForEnd(page);
}

test('every function on the stack of a sleep is instrumented', async () => {
  const instrumented =
      instrumentedFunctions(fs.readFileSync(path.join(options.site, 'quardovin.wasm')));
  await web.withContext(async (browser) => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(recordSleeps);
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    const sleeps = [];
    page.on('console', (message) => {
      if (message.text().startsWith('quardovin-sleep ')) sleeps.push(message.text());
    });
    // A program resumed into a function left out stops working: what it slept in is told first.
    let stopped = null;
    try {
      await session(page);
    } catch (error) {
      stopped = error;
    }
    checkStacks(sleeps, instrumented);
    if (stopped) throw stopped;
    assert.deepEqual(page.errors, []);
    // Sleeps in the page's own sleep (every poll) and in the save's flush, at least one each.
    assert.ok(sleeps.filter((stack) => stack.includes('SleepUntilWoken')).length > 10,
              `the polls slept ${sleeps.length} times`);
    assert.ok(sleeps.some((stack) => stack.includes('fd_sync')), 'a save waited for its flush');
  });
});
