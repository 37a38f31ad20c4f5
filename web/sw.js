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
