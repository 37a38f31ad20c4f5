// Debian's Chromium, headless, driven by Playwright; a fresh profile each time.
// The page comes either from a local web server (the hosted folder) or from disk
// (the single-file page).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const {chromium} = require('playwright-core');

const kChromiumFlags = [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
];

// Playwright gives each launch a new, empty profile; each test gets a new context.
function launchBrowser() {
    return chromium.launch({
        executablePath: process.env.SOLVANE_CHROMIUM || '/usr/bin/chromium',
        args: kChromiumFlags,
        headless: true,
    });
}

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.css': 'text/css',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
};

// Serves a folder on 127.0.0.1 (a secure context, as the page needs). Every
// request is kept, so that tests can tell what the page asked for. intercept
// (pathname, request, response), when given, may answer a request itself (a
// site that fails) and returns true when it did.
function serveFolder(folder, intercept = null) {
    const requests = [];
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        requests.push(url.pathname);
        if (intercept && intercept(url.pathname, request, response)) {
            return;
        }
        const name = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
        const file = path.join(folder, path.normalize(name));
        if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(
            200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
        response.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({
                url: 'http://127.0.0.1:' + server.address().port + '/index.html',
                requests,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}

module.exports = {
    launchBrowser,
    serveFolder
};
