// Shared links: #car=NAME.<the 450 bytes in base64url>, the car itself in the address; nothing is
// sent to any server.
import {base64url, unbase64url} from './bytes.js';
import {$, say} from './dom.js';
import {CAR_BYTES, DEVICES} from './names.js';
import {isDosName} from './program_calls.js';

const siteAddress = () => `${location.origin}${location.pathname}${location.search}`;
export async function copyLink(dosName, bytes) {
  $('messages').replaceChildren();
  const url = `${siteAddress()}#car=${dosName.replace(/\.MAT$/, '')}.${base64url(bytes)}`;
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

// The car of the address's fragment, or null; a fragment that names no car is said so.
export function sharedCar() {
  const match = /^#car=([^.]*)\.([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (!match) return null;
  const dosName = `${decodeURIComponent(match[1]).toUpperCase()}.MAT`;
  let bytes = null;
  try { bytes = unbase64url(match[2]); } catch (e) { /* not base64url */ }
  if (!isDosName(dosName) ||
      DEVICES.test(dosName.slice(0, -4)) || !bytes || bytes.length !== CAR_BYTES) {
    say('The link holds no car this page can read: it may be cut short.', true);
    return null;
  }
  return {dosName, bytes};
}
export function forgetFragment() {
  history.replaceState(history.state, '', siteAddress());
}
