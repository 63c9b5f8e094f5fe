// The program's first frame (its main menu, the same pixels at every start), shown on the canvas
// from the page's first bytes while the program's code comes and starts. It is made at build time
// from the program itself (tools/first_frame.cpp draws the frame the page's host then draws;
// hosts/web/first_frame.py puts it into first_frame_data.js), so nothing changes on the canvas
// when the program takes over; what is pressed meanwhile waits for it (waiting.js).
import {$, body} from './dom.js';
import {FIRST_FRAME} from './first_frame_data.js';

// The encoding's 64 characters (first_frame.py): two of them a 12-bit number.
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

// The frame's pixels as ImageData holds them (RGBA bytes), from its colours, its distinct rows as
// runs (a colour and a length less one each) and the order of its rows.
export function framePixels({width, height, palette, rows, order}) {
  const value = new Uint8Array(128);
  for (let i = 0; i < ALPHABET.length; ++i) value[ALPHABET.charCodeAt(i)] = i;
  const number = (text, at) => value[text.charCodeAt(at)] << 6 | value[text.charCodeAt(at + 1)];
  // Each colour as the one 32-bit word of its RGBA bytes, in the machine's byte order.
  const words = new Uint32Array(palette.length), bytes = new Uint8Array(words.buffer);
  palette.forEach((rgb, i) => bytes.set([rgb >> 16, rgb >> 8 & 255, rgb & 255, 255], 4 * i));
  let size = 0;
  for (let at = 0; at < rows.length; at += 2) size += (number(rows, at) & 255) + 1;
  const distinct = new Uint32Array(size);
  let end = 0;
  for (let at = 0; at < rows.length; at += 2) {
    const run = number(rows, at), length = (run & 255) + 1;
    distinct.fill(words[run >> 8], end, end + length);
    end += length;
  }
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = number(order, 2 * y) * width;
    pixels.set(distinct.subarray(row, row + width), y * width);
  }
  return new Uint8ClampedArray(pixels.buffer);
}

let image = null;  // the frame as ImageData, made once
// How long the program's code may take before the page says that it is still coming.
const SLOW_MS = 3000;

// Shows the first frame on the canvas: at the page's load, and at each start again.
export function showFirstFrame() {
  image ??= new ImageData(framePixels(FIRST_FRAME), FIRST_FRAME.width, FIRST_FRAME.height);
  $('screen').getContext('2d').putImageData(image, 0, 0);
  $('loading').hidden = true;
  if (body.dataset.painted) return;
  body.dataset.painted = 'yes';
  performance.mark('quardovin-first-frame');
  // A slow network: said over the menu, which does not answer until the program is there.
  setTimeout(() => {
    if (body.dataset.shown || body.dataset.state === 'failed') return;
    $('loading').textContent = 'Loading the program… (a slow network: about 70 KB to fetch). ' +
                               'What you type meanwhile is kept for it.';
    $('loading').classList.add('slow');
    $('loading').hidden = false;
  }, SLOW_MS);
}

// No program comes (its code could not be had or started): nor does its menu.
export function clearFirstFrame() {
  $('screen').getContext('2d').clearRect(0, 0, FIRST_FRAME.width, FIRST_FRAME.height);
}
