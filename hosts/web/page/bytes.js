// Bytes as the page carries them: base64 (the stash, links) and comparisons.

// In pieces: String.fromCharCode(...bytes) throws on large arrays.
export function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
export const unbase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
export const base64url = (bytes) => base64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
export const unbase64url = (text) => unbase64(text.replace(/-/g, '+').replace(/_/g, '/'));
export const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
