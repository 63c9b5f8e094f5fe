// The screen: the largest whole number of device pixels a logical pixel that fits, centred on
// whole device pixels, so every logical pixel is a crisp block; below 2, where a whole scale
// would leave half the space or more, the space filled at a fractional scale (nearest pixel).
import {$} from './dom.js';
import {SCREEN_H, SCREEN_W} from './names.js';

const stage = $('stage'), canvas = $('screen');

export function fit() {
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

export function setUpScreen() {
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
}

export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => {});
}
