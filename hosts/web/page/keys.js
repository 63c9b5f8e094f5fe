// The help line and the keys: what the program waits for, said above the panel; the key bar and
// the type field of touch screens, which reach the program as key presses; and whether the
// keyboard is the program's or the page's.
import {$, body} from './dom.js';
import {run} from './state.js';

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
  run.screenState = state;
  const [label, help] = HELP[state] ?? HELP.text;
  canvas.setAttribute('aria-label', `The program's screen: ${label}`);
  $('help').textContent = help;
  body.dataset.screen = state;
}

// A key of the key bar or the type field, sent as the keyboard sends it.
function sendKey(key, code = '') {
  sending = true;
  try {
    for (const type of ['keydown', 'keyup'])
      document.dispatchEvent(new KeyboardEvent(type, {key, code, bubbles: true, cancelable: true}));
  } finally {
    sending = false;
  }
}

// Whether key presses are the program's now: not while a control of the page has the focus.
export function takesKeys() {
  const focused = document.activeElement;
  return sending || focused === typeField ||
         !(focused && focused !== canvas && focused.closest && focused.closest('#panel, #ended'));
}

export function setUpKeys() {
  for (const key of document.querySelectorAll('#keys button')) {
    // A tap on the bar leaves the focus where it is (the type field keeps the device's keyboard).
    key.addEventListener('pointerdown', (event) => event.preventDefault());
    key.addEventListener('click', () => sendKey(key.dataset.key, key.dataset.key));
  }
  // What a device's keyboard types into the field goes to the program as key presses (letters as
  // the key gives them without Shift: the name field takes small letters); the field stays empty.
  // A hardware key press in it reaches the program as anywhere else, and types nothing here.
  typeField.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward' && typeField.value === '') {
      event.preventDefault();
      sendKey('Backspace', 'Backspace');
    }
  });
  typeField.addEventListener('input', () => {
    const text = typeField.value;
    typeField.value = '';
    for (const character of text) sendKey(character.toLowerCase());
  });
}
