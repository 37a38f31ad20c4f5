// What dist/ holds of the web uploader: the hosted folder (also zipped) and the
// single file, with no trace of the test-only serial port and a policy that lets
// the page reach nothing beyond itself.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {test} = require('node:test');
const zlib = require('zlib');
// Node's own modules only: scripts/check-packages.sh runs this file too.
const {hostedFolder, singleFile, dist} = require('./support/dist_paths');
const {kUsbScripts} = require('./support/usb_scripts');

const kTestHooks = [
    '__serialBridge', '__fakeSerial', 'installFakeSerial', '__usbBridge', '__fakeUsb',
    'installFakeUsb', '__fakeBase64',
];
const kHostedFiles = [
    'index.html',
    'style.css',
    'solvane_engine.js',
    'solvane_engine.wasm',
    'page_texts.js',
    ...kUsbScripts,
    'uploader_window.js',
    'catalogue_view.js',
    'catalogue_fetch.js',
    'main.js',
    'manifest.webmanifest',
    'sw.js',
    'solvane-uploader.svg',
    'catalogue.json',
];

function policyOf(html) {
    const found = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
    assert.ok(found, 'no Content-Security-Policy');
    return Object.fromEntries(
        found[1].split(';').map((part) => {
            const [name, ...values] = part.trim().split(/\s+/);
            return [name, values];
        }),
    );
}

test('the hosted folder holds the page, the engine, the manifest and the service worker', () => {
    const listed = fs.readdirSync(hostedFolder, {recursive: true})
        .filter((name) => !fs.statSync(path.join(hostedFolder, name)).isDirectory());
    assert.deepEqual(listed.sort(), [...kHostedFiles].sort());
    const zips =
        fs.readdirSync(dist).filter((name) => /^solvane-uploader-web-[0-9.]+\.zip$/.test(name));
    assert.equal(zips.length, 1, zips.join(', '));
    const listing = execFileSync('unzip', ['-Z1', path.join(dist, zips[0])]).toString().split('\n');
    const version = zips[0].match(/web-([0-9.]+)\.zip/)[1];
    for (const file of kHostedFiles) {
        assert.ok(listing.includes('solvane-uploader-web-' + version + '/' + file), file);
    }
    // The service worker keeps every file the page needs offline.
    const worker = fs.readFileSync(path.join(hostedFolder, 'sw.js'), 'utf8');
    assert.ok(worker.includes('solvane-uploader-' + version), 'the cache carries the version');
    for (const file of kHostedFiles.filter((f) => f !== 'sw.js' && f !== 'catalogue.json')) {
        assert.ok(worker.includes('\'' + file + '\'') || worker.includes('"' + file + '"'), file);
    }
    // The maker's catalogue is asked of the site first, so that a new one is seen.
    assert.equal(worker.includes('\'catalogue.json\''), false);
    // The hosted folder's own catalogue is an empty one, for the maker to replace.
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(hostedFolder, 'catalogue.json'), 'utf8')),
                     {format: 1, entries: []});
});

test('nothing in dist/ holds a test hook', () => {
    const files =
        [singleFile, ...kHostedFiles.map((f) => path.join(hostedFolder, f))];
    for (const file of files) {
        const text = fs.readFileSync(file, 'latin1');
        for (const hook of kTestHooks) {
            assert.equal(text.includes(hook), false, hook + ' in ' + file);
        }
    }
});

test('the policies forbid every request beyond the page\'s own files', () => {
    const hosted = policyOf(fs.readFileSync(path.join(hostedFolder, 'index.html'), 'utf8'));
    assert.deepEqual(hosted['default-src'], ['\'none\'']);
    assert.deepEqual(hosted['connect-src'], ['\'self\'']);
    for (const [name, values] of Object.entries(hosted)) {
        for (const value of values) {
            assert.match(value, /^'(self|none|wasm-unsafe-eval)'$|^data:$/, name + ' ' + value);
        }
    }
    const single = policyOf(fs.readFileSync(singleFile, 'utf8'));
    assert.deepEqual(single['default-src'], ['\'none\'']);
    // From disk the only thing fetched is the engine's own WebAssembly, from the
    // data address inside the page.
    assert.deepEqual(single['connect-src'], ['data:']);
    for (const [name, values] of Object.entries(single)) {
        for (const value of values) {
            assert.match(
                value, /^'(none|wasm-unsafe-eval|sha256-[A-Za-z0-9+/=]+)'$|^data:$/,
                name + ' ' + value);
        }
    }
});

test('the hosted folder and the single file stay within their sizes, gzipped', () => {
    const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
    const hosted = kHostedFiles.reduce((sum, f) => sum + gzipped(path.join(hostedFolder, f)), 0);
    assert.ok(hosted <= 300 * 1024, 'hosted folder ' + hosted + ' bytes gzipped');
    assert.ok(gzipped(singleFile) <= 600 * 1024, 'single file ' + gzipped(singleFile) + ' bytes');
});

test('the single file needs no file beside it', () => {
    const html = fs.readFileSync(singleFile, 'utf8');
    assert.doesNotMatch(html, /<script[^>]+src=|<link[^>]+href="(?!data:)/);
    assert.doesNotMatch(html, /solvane_engine\.wasm"/);
});
