// Names typed on any keyboard: what a touch keyboard's input method composes in the type field
// reaches the program once, when it commits (Chromium's real input method through DevTools;
// elsewhere the events an input method gives); its keydowns (229, "Unidentified") reach it not
// at all; plain text goes as typed. The field lets go of the focus when the editor opens, and a
// capital passed over at the name is said on the help line.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import * as web from './web.mjs';

const options = web.options();
const reference = (...args) => web.expectedCanvas(web.runFrames(options.frames, args));

const site = web.serveForFile(options.site, {before, after});

// The page at the new car's name, the type field shown (the key bar of touch screens) and focused.
async function atTheName(browser) {
  const page = await web.open(browser, site().url);
  await page.waitForSelector('body[data-state=running]');
  await page.addStyleTag({content: '#keys { display: flex !important; }'});
  await web.keys(page, 'Enter');
  await page.waitForSelector('body[data-screen=name]');
  await page.focus('#type');
  return page;
}

// An input method composing `steps` (the word so far at each) in the field, then committing the
// last: through DevTools' input method in Chromium, as its events in the other browsers.
async function compose(page, steps) {
  if (!web.inFirefox() && !web.inWebKit()) {
    const session = await page.createCDPSession();
    for (const text of steps)
      await session.send('Input.imeSetComposition', {text, selectionStart: text.length, selectionEnd: text.length});
    await session.send('Input.insertText', {text: steps.at(-1)});
    await session.detach();
    return;
  }
  await page.evaluate((steps) => {
    const field = document.getElementById('type');
    field.dispatchEvent(new CompositionEvent('compositionstart', {data: '', bubbles: true}));
    for (const text of steps) {
      field.dispatchEvent(new InputEvent('beforeinput', {inputType: 'insertCompositionText', data: text,
                                                         isComposing: true, bubbles: true, cancelable: true}));
      field.value = text;
      field.dispatchEvent(new InputEvent('input', {inputType: 'insertCompositionText', data: text,
                                                   isComposing: true, bubbles: true}));
    }
    field.dispatchEvent(new CompositionEvent('compositionend', {data: steps.at(-1), bubbles: true}));
  }, steps);
}

// A keydown of an input method: keyCode 229 with key "Unidentified" (a phone keyboard's every
// key) or the letter (Safari's while it composes).
async function inputMethodKey(page, key) {
  if (!web.inFirefox() && !web.inWebKit()) {
    const session = await page.createCDPSession();
    for (const type of ['rawKeyDown', 'keyUp'])
      await session.send('Input.dispatchKeyEvent', {type, key, code: '', windowsVirtualKeyCode: 229});
    await session.detach();
    return;
  }
  await page.evaluate((key) => {
    for (const type of ['keydown', 'keyup'])
      document.getElementById('type').dispatchEvent(new KeyboardEvent(type, {key, keyCode: 229, bubbles: true,
                                                                             cancelable: true}));
  }, key);
}

// Text a keyboard inserts without composing (insertText).
async function insertText(page, text) {
  if (!web.inFirefox() && !web.inWebKit()) {
    const session = await page.createCDPSession();
    await session.send('Input.insertText', {text});
    await session.detach();
    return;
  }
  await page.evaluate((text) => {
    const field = document.getElementById('type');
    const before = new InputEvent('beforeinput', {inputType: 'insertText', data: text, bubbles: true, cancelable: true});
    if (field.dispatchEvent(before)) {
      field.value += text;
      field.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: text, bubbles: true}));
    }
  }, text);
}

test('a composed word reaches the name once, an input method\'s keys not at all, plain text as typed',
     () => web.withContext(async (browser) => {
       const page = await atTheName(browser);
       // Predictive text composing "carz": each update the word so far, then its commit.
       await compose(page, ['c', 'ca', 'car', 'carz']);
       await web.waitForFrame(page, reference('menu', 'Return', 'carz'), 'the name carz, once');
       await inputMethodKey(page, 'Unidentified');
       await inputMethodKey(page, 'a');
       await insertText(page, '7');
       await web.waitForFrame(page, reference('menu', 'Return', 'carz7'), 'carz7: the 229 keys typed nothing');
       assert.equal(await page.$eval('#type', (field) => field.value), '', 'the field stays empty');
       // The editor opens: the field lets go (a touch keyboard would cover the editor).
       await web.keys(page, 'Enter');
       await page.waitForSelector('body[data-screen=editor]');
       await web.waitFor(() => page.evaluate(() => document.activeElement !== document.getElementById('type')),
                         'the type field letting go');
       assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
       assert.deepEqual(page.errors, []);
     }));

test('a capital passed over at the name is said on the help line until the screen changes',
     () => web.withContext(async (browser) => {
       const page = await web.open(browser, site().url);
       await page.waitForSelector('body[data-state=running]');
       const capital = () => page.$eval('#capital', (line) => !line.hidden);
       await web.keys(page, 'Enter');
       await page.waitForSelector('body[data-screen=name]');
       await page.keyboard.type('ab');
       assert.equal(await capital(), false, 'small letters say nothing');
       await page.keyboard.down('Shift');
       await page.keyboard.press('KeyC');
       await page.keyboard.up('Shift');
       await web.waitFor(capital, 'the line about the capital');
       // The program passed it over, as it always did.
       await web.waitForFrame(page, reference('menu', 'Return', 'ab'), 'the name without the capital');
       await web.keys(page, 'Backspace', 'Backspace', 'Enter');  // an empty name: the menu again
       await page.waitForSelector('body[data-screen=menu]');
       assert.equal(await capital(), false, 'gone with the name');
       // H and P at the menu are its keys, not a name's capitals.
       await page.keyboard.type('P');
       await web.waitForFrame(page, reference('menu', 'Down'), 'P moved the menu');
       assert.equal(await capital(), false);
     }));
