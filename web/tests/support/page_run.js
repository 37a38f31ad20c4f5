// One test's page: a new browser context with the test-only serial port relayed
// to a simulated device, the page loaded from one of its two deliveries, and the
// fixtures the page uploads.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {installFakeSerial} = require('./fake_serial');
const {installFakeUsb} = require('./fake_usb_page');
const {installFakeBase64} = require('./page_base64');
const {relayUsb} = require('./usb_relay');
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
    hosted: async (options) => {
        const server = await serveFolder(options.hostedFolder || hostedFolder, options.intercept);
        return {url: server.url, requests: server.requests, close: server.close};
    },
    file: async () => ({url: 'file://' + singleFile, requests: [], close: async () => {}}),
};

// options: { source, device: [simulate args] | null, serial: fake serial config,
//            relay: 'bindings' (the default) or 'socket',
//            locale: the browser's language ('en-US' by default),
//            startDevice: (args, recordFolder) => device (the default: simulate),
//            screen: {width, height, touch} (the default: a desktop window, 820 x 800),
//            usb: fake USB adapter config (fake_usb_page.js): the adapter in place of
//                 the test-only serial port,
//            hostedFolder: another folder to serve than dist/web (the hosted source),
//            intercept: answers some requests of the hosted source itself (browser.js) }
// The socket relay is the benchmarks': the page's policy forbids connections, so
// its context sets the policy aside, which the tests never do.
async function openPage(browser, options) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-web-run-'));
    const record = path.join(work, 'received');
    const start = options.startDevice || startDevice;
    const device = options.device ? await start(options.device, record) : null;
    const source = await kSources[options.source](options);
    const bySocket = options.relay === 'socket';
    const screen = Object.assign({width: 820, height: 800, touch: false}, options.screen);
    const context = await browser.newContext({
        viewport: {width: screen.width, height: screen.height},
        // English unless a test asks for another of the browser's preferred languages.
        locale: options.locale || 'en-US',
        hasTouch: screen.touch,
        isMobile: screen.touch,
        bypassCSP: bySocket,
    });
    const log = {opens: [], consoleErrors: [], requests: [], rates: [], speeds: []};
    const serial = Object.assign({usbVendorId: 0x0403, usbProductId: 0x6015}, options.serial);
    await context.addInitScript(installFakeBase64);
    let stopRelay;
    let usbRelay = null;
    if (options.usb) {
        usbRelay = await relayUsb(context, () => device.path, options.usb.chip, log);
        stopRelay = usbRelay.stop;
        await context.addInitScript(installFakeUsb, options.usb);
    } else if (bySocket) {
        const relay = await relaySocket(() => device.path, log);
        serial.relayUrl = relay.url;
        stopRelay = relay.stop;
    } else {
        stopRelay = await relayPage(context, () => device.path, log);
    }
    if (!options.usb) {
        await context.addInitScript(installFakeSerial, serial);
    }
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
        // The USB adapter pulled out (with options.usb).
        unplugUsb() { usbRelay.unplug(); },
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
    fixtures,
    hostedFolder,
    singleFile,
    dist
};
