// The screen: the largest whole number of device pixels a logical pixel that fits, centred on
// whole device pixels, so every logical pixel is a crisp block; below 2, where a whole scale
// would leave half the space or more, and on a touch screen, where every pixel of room makes
// a target bigger, the space filled at a fractional scale (nearest pixel). On a touch screen it
// can be zoomed into and panned besides (touch.js): the canvas is only shown bigger, the
// program's frames stay the same.
import {$, body} from './dom.js';
import {SCREEN_H, SCREEN_W} from './names.js';

const stage = $('stage'), canvas = $('screen');

// The screen's zoom (1: as fitted) and its pan, the canvas's CSS offset from its fitted place;
// the canvas's fitted size in CSS pixels.
export const view = {zoom: 1, x: 0, y: 0, width: 0, height: 0};
// A cell of the editor's grids is 20 logical pixels: zoomed in as far as a cell 48 CSS pixels
// wide (the guidance for a finger's target), and at least twice.
const CELL = 20, FINGER = 48;

// A touch screen: a coarse pointer, or a finger seen on the page (a laptop with a touch screen).
export const touchScreen = () => body.classList.contains('touch');
export function becomeTouchScreen() {
  if (touchScreen()) return;
  body.classList.add('touch');
  fit();
}

// How far the screen zooms in now.
export const largestZoom = () => Math.max(2, FINGER / (CELL * view.width / SCREEN_W));

export function fit() {
  const dpr = window.devicePixelRatio || 1;
  const width = stage.clientWidth * dpr, height = stage.clientHeight * dpr;
  const fill = Math.min(width / SCREEN_W, height / SCREEN_H);
  const scale = fill >= 2 && !touchScreen() ? Math.floor(fill) : fill;
  const w = SCREEN_W * scale, h = SCREEN_H * scale;
  canvas.style.width = `${w / dpr}px`;
  canvas.style.height = `${h / dpr}px`;
  canvas.style.left = `${Math.floor((width - w) / 2) / dpr}px`;
  canvas.style.top = `${Math.floor((height - h) / 2) / dpr}px`;
  view.width = w / dpr;
  view.height = h / dpr;
  zoomTo(view.zoom, view.x, view.y);
  canvas.classList.add('placed');
}

// Zooms to `zoom` with the canvas moved by (x, y) CSS pixels from its fitted place, kept inside
// the screen's fitted box (no empty side shows while zoomed in).
export function zoomTo(zoom, x, y) {
  view.zoom = Math.min(Math.max(zoom, 1), largestZoom());
  view.x = Math.min(0, Math.max(view.width * (1 - view.zoom), x));
  view.y = Math.min(0, Math.max(view.height * (1 - view.zoom), y));
  canvas.style.transform = view.zoom === 1 ? '' : `translate(${view.x}px, ${view.y}px) scale(${view.zoom})`;
  $('unzoom').hidden = view.zoom === 1;
  body.dataset.zoom = view.zoom.toFixed(3);
}

export function setUpScreen() {
  if (window.matchMedia?.('(pointer: coarse)').matches) body.classList.add('touch');
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  $('unzoom').addEventListener('click', () => zoomTo(1, 0, 0));
  document.addEventListener('fullscreenchange', () => {
    const full = Boolean(document.fullscreenElement);
    $('leave').hidden = !full;
    $('fullscreen').textContent = full ? 'Leave full screen' : 'Fullscreen';
    // The whole page of a touch screen: the key bar in view under the screen.
    if (full && touchScreen()) $('keys').scrollIntoView({block: 'nearest'});
  });
}

// Full screen: the screen alone; on a touch screen the whole page, so that the key bar (the only
// keys there are) and a way back stay at hand.
export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else (touchScreen() ? document.documentElement : stage).requestFullscreen().catch(() => {});
}
