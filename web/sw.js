// Keeps the page's own files so that it opens offline once visited. The cache's
// name carries the version: a new release drops the old files.
'use strict';

const kCacheName = 'solvane-uploader-@VERSION@';
const kFiles = [
    './',
    'index.html',
    'style.css',
    'solvane_engine.js',
    'solvane_engine.wasm',
    'page_texts.js',
    'web_serial_host.js',
    'uploader_window.js',
    'main.js',
    'manifest.webmanifest',
    'solvane-uploader.svg',
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCacheName).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches.keys().then(
            (names) =>
                Promise.all(names.filter((n) => n !== kCacheName).map((n) => caches.delete(n))),
            ),
    );
});

self.addEventListener('fetch', (event) => {
    event.respondWith(caches.match(event.request).then((kept) => kept || fetch(event.request)));
});
