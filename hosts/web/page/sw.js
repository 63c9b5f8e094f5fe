// The page's service worker: keeps the site's files for offline use, all of one version, and
// takes a new version (a new cache) once no tab runs the old one, so never in a drawing.
'use strict';

// Made when the site is built (web/finish_site.py): a digest of every file below.
const VERSION = '@VERSION@';
const FILES = ['./', 'quardovin.js', 'quardovin.wasm', 'manifest.webmanifest', 'icon-32.png',
               'icon-256.png', 'icon-512.png', 'icon-maskable-512.png'];
const CACHE = `quardovin-${VERSION}`;

self.addEventListener('install', (event) => {
  // Straight from the server, past the browser's HTTP cache: the files of this version.
  event.waitUntil(caches.open(CACHE).then((cache) =>
      cache.addAll(FILES.map((file) => new Request(file, {cache: 'reload'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((name) => name.startsWith('quardovin-') && name !== CACHE)
           .map((name) => caches.delete(name)))));
});

// The site's own files come from this version's cache (index.html for the site's address, with
// or without a query or the file's name); anything else goes to the network as it would.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const scope = new URL(self.registration.scope);
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let file = url.pathname.slice(scope.pathname.length);
  if (file === '' || file === 'index.html') file = './';
  if (!FILES.includes(file)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(file)).then(
      (kept) => kept ?? fetch(request)));
});
