// One test's page: a new browser context with the test-only serial port relayed
// to a simulated device, the page loaded from one of its two deliveries, and the
// fixtures the page uploads.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {installFakeSerial} = require('./fake_serial');
const {startDevice, relayPage, relaySocket, nativeBuild} = require('./device');
const {serveFolder} = require('./browser');
const {dist, hostedFolder, singleFile} = require('./dist_paths');

// The upload files and what the device must receive of each, made once.
let fixtureFolder = null;
function fixtures() {
    if (fixtureFolder === null) {
        fixtureFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-web-fixtures-'));
        execFileSync(path.join(nativeBuild, 'tests/web_fixtures'), [fixtureFolder]);
    }
    return fixtureFolder;
}

const kSources = {
    hosted: async () => {
        const server = await serveFolder(hostedFolder);
        return {url: server.url, requests: server.requests, close: server.close};
    },
    file: async () => ({url: 'file://' + singleFile, requests: [], close: async () => {}}),
};

// options: { source, device: [simulate args] | null, serial: fake serial config,
//            relay: 'bindings' (the default) or 'socket',
//            locale: the browser's language ('en-US' by default), viewport,
//            startDevice: (args, recordFolder) => device (the default: simulate) }
// The socket relay is the benchmarks': the page's policy forbids connections, so
// its context sets the policy aside, which the tests never do.
async function openPage(browser, options) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-web-run-'));
    const record = path.join(work, 'received');
    const start = options.startDevice || startDevice;
    const device = options.device ? await start(options.device, record) : null;
    const source = await kSources[options.source]();
    const bySocket = options.relay === 'socket';
    // English unless a test asks for another of the browser's preferred languages.
    const context = await browser.newContext({
        viewport: options.viewport || {width: 820, height: 800},
        locale: options.locale || 'en-US',
        bypassCSP: bySocket,
    });
    const log = {opens: [], consoleErrors: [], requests: []};
    const serial = Object.assign({usbVendorId: 0x0403, usbProductId: 0x6015}, options.serial);
    let stopRelay;
    if (bySocket) {
        const relay = await relaySocket(() => device.path, log);
        serial.relayUrl = relay.url;
        stopRelay = relay.stop;
    } else {
        stopRelay = await relayPage(context, () => device.path, log);
    }
    await context.addInitScript(installFakeSerial, serial);
    const page = await context.newPage();
    page.on('console', (message) => {
        if (message.type() === 'error') {
            log.consoleErrors.push(message.text());
        }
    });
    page.on('request', (request) => log.requests.push(request.url()));
    await page.goto(source.url);
    return {
        page,
        log,
        record,
        fixture: (name) => path.join(fixtures(), name + '.bin'),
        expected: (name, file) => fs.readFileSync(path.join(fixtures(), name + '.expected', file)),
        received: (file) => fs.readFileSync(path.join(record, file)),
        // Ends the device (which writes what it received); what its stop gives.
        async stopDevice() { return device ? device.stop() : undefined; },
        async close() {
            await context.close();
            stopRelay();
            await source.close();
            if (device) {
                await device.stop().catch(() => {});
            }
            fs.rmSync(work, {recursive: true, force: true});
        },
        source,
    };
}

module.exports = {
    openPage,
    hostedFolder,
    singleFile,
    dist
};
