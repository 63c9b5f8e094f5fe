// Fingers and pens on the canvas reach the program at once, as the mouse's left button: no
// waiting for the browser's late mouse events, no scrolling or zooming under the finger. The
// host gets the point of the screen under the finger, finer than whole CSS pixels.
import {$} from './dom.js';
import {SCREEN_H, SCREEN_W} from './names.js';
import {run} from './state.js';

const canvas = $('screen');

function touch(event, phase) {
  const r = canvas.getBoundingClientRect();
  run.program._quardovin_touch(Math.floor((event.clientX - r.left) * SCREEN_W / r.width),
                               Math.floor((event.clientY - r.top) * SCREEN_H / r.height), phase);
}

export function setUpTouch() {
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse' || !event.isPrimary) return;
    event.preventDefault();  // and no mouse events after it
    canvas.focus({preventScroll: true});
    canvas.setPointerCapture(event.pointerId);
    if (run.running) touch(event, 0);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse' || !event.isPrimary || !run.running) return;
    touch(event, 1);
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (event.pointerType === 'mouse' || !event.isPrimary || !run.running) return;
      touch(event, 2);
    });
  }
}
