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
    'usb/usb_requests.js',
    'usb/usb_ftdi.js',
    'usb/usb_pl2303.js',
    'usb/usb_ch34x.js',
    'usb/usb_cp210x.js',
    'usb/usb_cdc_acm.js',
    'usb/usb_adapters.js',
    'usb/usb_serial_port.js',
    'usb/usb_serial.js',
    'web_serial_host.js',
    'uploader_window.js',
    'catalogue_view.js',
    'catalogue_fetch.js',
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

// The page's own files come from the cache. Anything else of the site (the maker's
// catalogue and the files it lists) is fetched anew when the site answers, so that
// a new catalogue is seen, and kept, so that a page used once offers them offline.
const kOwnFiles = new Set(kFiles.map((file) => new URL(file, self.location.href).href));

async function fetchAndKeep(request) {
    try {
        const response = await fetch(request);
        if (response.ok) {
            const cache = await caches.open(kCacheName);
            await cache.put(request, response.clone());
        }
        return response;
    } catch (error) {
        const kept = await caches.match(request);
        if (kept) {
            return kept;
        }
        throw error;
    }
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== self.location.origin ||
        kOwnFiles.has(url.origin + url.pathname)) {
        event.respondWith(caches.match(request).then((kept) => kept || fetch(request)));
        return;
    }
    event.respondWith(fetchAndKeep(request));
});
