// Fingers and pens on the canvas. One finger is the mouse's left button: no waiting for the
// browser's late mouse events, no scrolling or zooming under it; the host gets the point of the
// screen under the finger, finer than whole CSS pixels. Two fingers zoom and pan the screen
// (screen.js), which only shows the canvas bigger: a finger's press waits a moment for a second
// finger (a zoom, which presses nothing), and goes at once when the finger moves or lifts. A tap
// on a line of the menu or of the list is the keys that choose it (the host's).
import {$} from './dom.js';
import {SCREEN_H, SCREEN_W} from './names.js';
import {becomeTouchScreen, largestZoom, view, zoomTo} from './screen.js';
import {run} from './state.js';
import {keep, waitingForProgram} from './waiting.js';

const canvas = $('screen');
// How long a finger's press waits for a second finger, and how far it may move meanwhile
// before it is a drag (CSS pixels).
const HOLD_MS = 80, SLOP = 8;

const fingers = new Map();  // the fingers on the canvas: pointer id -> {x, y}
let waiting = null;  // the first finger, its press not yet sent: {id, x, y, timer}
let pressing = null;  // the finger whose press reached the program
let pinch = null;  // two fingers zooming: where they began, and the view then

// The finger's point to the program: 0 down, 1 moved, 2 up. Before the program listens it waits
// for it (waiting.js), a point of the screen the finger was on (the first frame shown then).
function touch({x, y}, phase) {
  const r = canvas.getBoundingClientRect();
  const point = [Math.floor((x - r.left) * SCREEN_W / r.width),
                 Math.floor((y - r.top) * SCREEN_H / r.height), phase];
  if (waitingForProgram()) keep(() => run.program._quardovin_touch(...point));
  else if (run.running) run.program._quardovin_touch(...point);
}

function pressWaiting() {
  if (!waiting) return;
  clearTimeout(waiting.timer);
  touch(waiting, 0);
  pressing = waiting.id;
  waiting = null;
}

function startPinch() {
  const [a, b] = [...fingers.values()];
  // Where the canvas is laid out (its box less the pan), in the viewport.
  const r = canvas.getBoundingClientRect();
  pinch = {distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, mid: {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2},
           zoom: view.zoom, x: view.x, y: view.y, left: r.left - view.x, top: r.top - view.y};
}

function movePinch() {
  const [a, b] = [...fingers.values()];
  const zoom = Math.min(Math.max(pinch.zoom * Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance, 1),
                        largestZoom());
  // The point of the screen under the fingers' middle stays under it.
  const mid = {x: (a.x + b.x) / 2, y: (a.y + b.y) / 2}, ratio = zoom / pinch.zoom;
  zoomTo(zoom, mid.x - pinch.left - (pinch.mid.x - pinch.left - pinch.x) * ratio,
         mid.y - pinch.top - (pinch.mid.y - pinch.top - pinch.y) * ratio);
}

export function setUpTouch() {
  // A finger anywhere on the page shows what a touch screen needs (the key bar).
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') becomeTouchScreen();
  }, true);
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    event.preventDefault();  // and no mouse events after it
    canvas.focus({preventScroll: true});
    try { canvas.setPointerCapture(event.pointerId); } catch (e) { /* a pointer gone already */ }
    fingers.set(event.pointerId, {x: event.clientX, y: event.clientY});
    if (fingers.size === 1) {
      waiting = {id: event.pointerId, x: event.clientX, y: event.clientY,
                 timer: setTimeout(pressWaiting, HOLD_MS)};
    } else if (fingers.size === 2) {
      if (waiting) {
        clearTimeout(waiting.timer);  // a zoom: the first finger presses nothing
        waiting = null;
      } else if (pressing !== null) {
        touch(fingers.get(pressing), 2);  // its press went: its release goes too
        pressing = null;
      }
      startPinch();
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse' || !fingers.has(event.pointerId)) return;
    const point = {x: event.clientX, y: event.clientY};
    fingers.set(event.pointerId, point);
    if (pinch) {
      if (fingers.size >= 2) movePinch();
    } else if (waiting?.id === event.pointerId) {
      if (Math.hypot(point.x - waiting.x, point.y - waiting.y) > SLOP) {
        pressWaiting();
        touch(point, 1);
      }
    } else if (pressing === event.pointerId) {
      touch(point, 1);
    }
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (event.pointerType === 'mouse' || !fingers.has(event.pointerId)) return;
      fingers.delete(event.pointerId);
      const point = {x: event.clientX, y: event.clientY};
      if (waiting?.id === event.pointerId) pressWaiting();
      if (pressing === event.pointerId) {
        touch(point, 2);
        pressing = null;
      }
      if (fingers.size < 2) pinch = null;  // the finger left presses nothing until it lifts
    });
  }
}
