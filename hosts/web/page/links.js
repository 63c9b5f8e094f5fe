// Shared links: #car=NAME.<the 450 bytes in base64url>, the car itself in the address; nothing is
// sent to any server. A link that holds no car is said so in one line, saying what is wrong with
// it; nothing else of the page changes for it.
import {base64url, unbase64url} from './bytes.js';
import {$, say} from './dom.js';
import {CAR_BYTES, DEVICES} from './names.js';
import {isDosName} from './program_calls.js';

const siteAddress = () => `${location.origin}${location.pathname}${location.search}`;
// The link to a car: its name as a URI component (a DOS name may hold % and #).
export const carLink = (address, dosName, bytes) =>
  `${address}#car=${encodeURIComponent(dosName.replace(/\.MAT$/, ''))}.${base64url(bytes)}`;

export async function copyLink(dosName, bytes) {
  $('messages').replaceChildren();
  const url = carLink(siteAddress(), dosName, bytes);
  try {
    await navigator.clipboard.writeText(url);
    say(`A link to ${dosName} is copied: whoever opens it gets the car. It holds the car ` +
        'itself; nothing is sent to any server.');
  } catch (e) {
    const field = document.createElement('input');
    field.readOnly = true;
    field.value = url;
    field.setAttribute('aria-label', `The link to ${dosName}`);
    say(`The link to ${dosName} (copy it from here):`, false, field);
    field.select();
  }
}

const CUT = 'it may be cut short, or changed on its way';
// The car of an address's fragment: null when it is no car link (no "#car="); {car: {dosName,
// bytes}} for a car; {problem} with the line that says what is wrong with the link. `isDosName`
// tells whether "NAME.MAT" is a name the program lists.
export function readCarLink(hash, isDosName) {
  if (!hash.startsWith('#car=')) return null;
  const text = hash.slice('#car='.length);
  const dot = text.lastIndexOf('.');
  if (dot < 0) return {problem: `The link holds no car: it has no "." between the car's name and its data (${CUT}).`};
  let name;
  try {
    name = decodeURIComponent(text.slice(0, dot));
  } catch (e) {
    return {problem: `The link holds no car: its car's name is not readable (${CUT}).`};
  }
  const upper = name.toUpperCase();
  if (name === '') return {problem: `The link holds no car: it names none (${CUT}).`};
  if (DEVICES.test(upper))
    return {problem: `The link holds no car: ${upper} is the name of a device on DOS, never of a car (${CUT}).`};
  if (!isDosName(`${upper}.MAT`)) {
    return {problem: `The link holds no car: "${name}" is no car file's name, which is up to 8 ` +
                     `letters, digits or _-!#$%&'()@^\`{}~ (${CUT}).`};
  }
  const data = text.slice(dot + 1);
  if (data === '') return {problem: `The link holds no car: its data is missing (${CUT}).`};
  if (!/^[A-Za-z0-9_-]*$/.test(data))
    return {problem: `The link holds no car: its data has characters a car's link never has (${CUT}).`};
  let bytes;
  try {
    bytes = unbase64url(data);
  } catch (e) {
    return {problem: `The link holds no car: its data is not readable (${CUT}).`};
  }
  if (bytes.length !== CAR_BYTES)
    return {problem: `The link holds no car: its data is ${bytes.length} bytes, a car's ${CAR_BYTES} (${CUT}).`};
  return {car: {dosName: `${upper}.MAT`, bytes}};
}

// The car of the address's fragment, or null; a fragment that names no car is said so.
export function sharedCar() {
  const read = readCarLink(location.hash, isDosName);
  if (read?.problem) say(read.problem, true);
  return read?.car ?? null;
}
export function forgetFragment() {
  history.replaceState(history.state, '', siteAddress());
}
