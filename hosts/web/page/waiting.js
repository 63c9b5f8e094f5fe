// Input made before the program listens — while its code comes and starts, at the page's load or
// after Start again, with its first frame already shown (first_frame.js) — is kept in the order
// it came and handed to the program once it listens: input takes effect in the order it came, and
// none of it is lost. Keys (the keyboard's, the key bar's, the type field's) and taps on the menu's
// lines wait here; the mouse does nothing in the menu, and the program's host hears it from then.

const kept = [];        // what hands each input over, in the order it came
let waiting = false;    // a start is under way and its program does not listen yet

// Whether input made now waits for the program.
export const waitingForProgram = () => waiting;

// A start begins: what comes from now on waits for its program.
export function startWaiting() {
  kept.length = 0;
  waiting = true;
}

// The start came to nothing (the code could not be had, or the program could not start): what
// waited goes with it.
export function stopWaiting() {
  kept.length = 0;
  waiting = false;
}

// Keeps an input: `handOver` gives it to the program once the program listens.
export function keep(handOver) {
  kept.push(handOver);
}

// The program listens (its host has shown its first frame and hears the page's events): what
// waited is handed over, in order, before anything that comes after it.
export function programListens() {
  waiting = false;
  for (const handOver of kept.splice(0)) handOver();
}
