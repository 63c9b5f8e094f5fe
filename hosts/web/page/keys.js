// The help line and the keys: what the program waits for, said above the panel; the key bar and
// the type field of touch screens, which reach the program as key presses; whether the keyboard
// is the program's or the page's; and the keys that wait while the program does not listen yet.
import {$, body} from './dom.js';
import {toggleFullscreen} from './screen.js';
import {run} from './state.js';
import {keep, waitingForProgram} from './waiting.js';

const canvas = $('screen'), typeField = $('type');
let sending = false;    // the key bar is sending a key: it is the program's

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
export function showState(state) {
  // Leaving the name for the editor (or anywhere but its warning), the type field lets go, so
  // that a touch keyboard no longer covers the screen.
  if (!NAMING.includes(state) && document.activeElement === typeField) {
    typeField.blur();
    canvas.focus({preventScroll: true});
  }
  run.screenState = state;
  const [label, help] = HELP[state] ?? HELP.text;
  canvas.setAttribute('aria-label', `The program's screen: ${label}`);
  $('help-text').textContent = help;
  $('capital').hidden = true;
  body.dataset.screen = state;
}
// Where the type field keeps the focus: a name asked, and its warning (any key goes on).
const NAMING = ['name', 'copy', 'warning'];

// Dispatches a key event as the program's, whatever has the focus.
function dispatchKey(event) {
  sending = true;
  try {
    document.dispatchEvent(event);
  } finally {
    sending = false;
  }
}

// A key of the key bar or the type field, sent as the keyboard sends it.
function sendKey(key, code = '') {
  for (const type of ['keydown', 'keyup'])
    dispatchKey(new KeyboardEvent(type, {key, code, bubbles: true, cancelable: true}));
}

// A key the program would take, pressed while it does not listen yet: it waits for the program
// (waiting.js), and goes to its host then as it came (the same event again). Its default is the
// program's meanwhile (no scrolling, no going back), but for what the browser does with Ctrl,
// Alt or Meta, and F11 and F12; Tab moves the page's focus as always. Alt+Enter, the window's
// full screen, is done at once: a browser grants full screen only inside the key's own event.
function keepKey(event) {
  if (!waitingForProgram() || !takesKeys()) return;
  if (event.code === 'Tab' && !event.ctrlKey && !event.altKey) return;
  if (event.type === 'keydown') {
    if (event.altKey && !event.ctrlKey && !event.metaKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (!event.ctrlKey && !event.altKey && !event.metaKey && !/^F1[12]$/.test(event.code))
      event.preventDefault();
  }
  keep(() => dispatchKey(event));
}

// Whether key presses are the program's now: not while a control of the page has the focus.
export function takesKeys() {
  const focused = document.activeElement;
  return sending || focused === typeField ||
         !(focused && focused !== canvas && focused.closest && focused.closest('#panel, #ended'));
}

export function setUpKeys() {
  document.addEventListener('keydown', keepKey, true);
  document.addEventListener('keyup', keepKey, true);
  for (const key of document.querySelectorAll('#keys button[data-key]')) {
    // A tap on the bar leaves the focus where it is (the type field keeps the device's keyboard).
    key.addEventListener('pointerdown', (event) => event.preventDefault());
    key.addEventListener('click', () => sendKey(key.dataset.key, key.dataset.key));
  }
  // What a device's keyboard types into the field goes to the program as key presses (letters as
  // the key gives them without Shift: the name field takes small letters); the field stays empty.
  // A hardware key press in it reaches the program as anywhere else, and types nothing here. An
  // input method (a phone keyboard's predictions, a CJK one) composes in the field: nothing of it
  // goes until it commits, then what it committed, once.
  let composing = false;
  const type = (text) => {
    for (const character of text) sendKey(character.toLowerCase());
  };
  typeField.addEventListener('compositionstart', () => { composing = true; });
  typeField.addEventListener('compositionend', (event) => {
    composing = false;
    const committed = event.data ?? typeField.value;
    typeField.value = '';
    type(committed);
  });
  typeField.addEventListener('beforeinput', (event) => {
    if (composing || event.isComposing) return;  // the input method's, until it commits
    if (event.inputType === 'deleteContentBackward' && typeField.value === '') {
      event.preventDefault();
      sendKey('Backspace', 'Backspace');
    } else if (event.inputType === 'insertText' && event.data) {
      event.preventDefault();
      type(event.data);
    }
  });
  // What reached the field all the same (a browser without beforeinput, a paste).
  typeField.addEventListener('input', (event) => {
    if (composing || event.isComposing) return;
    const text = typeField.value;
    typeField.value = '';
    type(text);
  });
}

// A capital letter typed where the program takes small letters only (Caps Lock on, say): the
// help line says so until the screen changes.
export function capitalIgnored() {
  if (!['name', 'copy'].includes(run.screenState)) return;
  $('capital').hidden = false;
}
