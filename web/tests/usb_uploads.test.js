// "Connect over USB" on a phone: the page in headless Chromium at a phone's screen
// with touch, without Web Serial, a test-only navigator.usb whose adapter behaves as
// its chip does, and the line speed the chip's requests set on the simulated device's
// pseudo-terminal, so that a wrong divisor goes unheard. Each family carries the
// uploads through the page's own drivers, byte for byte; then what a user meets: the
// adapter pulled out mid-upload, its interface held, the chooser dismissed, an
// adapter without a driver. The families run side by side.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');
const {launchBrowser} = require('./support/browser');
const {checkContent} = require('./support/device_content');
const {openPage} = require('./support/page_run');
const {kUsbChips} = require('./support/usb_chips');
const {waitForLine, waitInPage} = require('./support/wait');

const kLong = 90000;
const kPhone = {width: 390, height: 844, touch: true};
const kOrlan = ['--identification', '0x00010007'];
const kFirmwareReady = 'Connected: Ready to upload firmware';

const kUploads = [
    // A Quenda starts at 9600; the engine switches the chip to 115200 for the stream.
    {fixture: 'streamed', device: [], ready: kFirmwareReady, speeds: [9600, 115200]},
    {fixture: 'basic', device: kOrlan, ready: kFirmwareReady, speeds: [9600]},
    {fixture: 'data', device: [], ready: 'Connected: Ready to upload data file',
     speeds: [9600, 115200]},
];

async function detailOf(page, id) {
    await waitInPage(page, (i) => !document.getElementById(i).hidden, id, kLong, id + ' shown');
    return page.locator('#' + id).innerText();
}

async function chooseFile(run, name) {
    const chooser = run.page.waitForEvent('filechooser');
    await run.page.getByRole('button', {name: 'Open file...'}).tap();
    await (await chooser).setFiles(run.fixture(name));
    await waitInPage(
        run.page, () => !document.getElementById('connectUsb').disabled, null, kLong);
}

// Opens the page on a phone with the adapter; the device when args are given.
async function phonePage(browser, chip, device, usb = {}) {
    const run = await openPage(browser, {
        source: 'hosted',
        device,
        screen: kPhone,
        usb: {chip, withoutSerial: true, ...usb},
    });
    await run.page.waitForSelector('html[data-ready=true]', {timeout: kLong});
    // Without Web Serial, Connect over USB is the way to the device.
    assert.equal(await run.page.locator('#connect').isVisible(), false);
    assert.equal(await run.page.getByRole('button', {name: 'Connect over USB'}).isVisible(), true);
    return run;
}

async function uploadThrough(browser, chip, upload) {
    const run = await phonePage(browser, chip, upload.device);
    const {page} = run;
    try {
        await chooseFile(run, upload.fixture);
        await page.getByRole('button', {name: 'Connect over USB'}).tap();
        await waitForLine(page, 'connectionStatus', upload.ready);
        const hex = (n) => '0x' + n.toString(16).toUpperCase().padStart(4, '0');
        assert.equal(
            await page.locator('#port').inputValue(),
            'USB vendor ' + hex(chip.vendorId) + ', product ' + hex(chip.productId));
        await page.getByRole('button', {name: 'Press to start uploading'}).tap();
        await waitForLine(page, 'uploadStatus', 'Upload finished.');
        await checkContent(run, upload.fixture);
        // Every speed the engine asked for, as the chip's own requests set it.
        assert.deepEqual([...new Set(run.log.speeds)].sort((a, b) => a - b), upload.speeds);
        if (chip.family === 'ftdi') {
            // The chip's status-only packets came, and none reached the engine as data.
            assert.ok(await page.evaluate(() => window.__fakeUsbRecord.emptyPackets) > 0);
        }
        assert.deepEqual(run.log.consoleErrors, []);
    } finally {
        await run.close();
    }
}

let browser;
before(async () => {
    browser = await launchBrowser();
});
after(async () => {
    await browser.close();
});

describe('uploads through each family', {concurrency: true}, () => {
    for (const family of ['ftdi', 'pl2303', 'ch34x', 'cp210x', 'cdc-acm']) {
        test(family + ': streamed at 115200 after 9600, basic at 9600, a data file',
             {timeout: 6 * kLong}, async () => {
                 for (const upload of kUploads) {
                     await uploadThrough(browser, kUsbChips[family], upload);
                 }
             });
    }
});

describe('what a user meets', {concurrency: true}, () => {
    test('the adapter pulled out mid-upload: back to step 2, asked to plug it in', async () => {
        const run = await phonePage(browser, kUsbChips.ftdi, []);
        const {page} = run;
        try {
            await chooseFile(run, 'streamed');
            await page.getByRole('button', {name: 'Connect over USB'}).tap();
            await waitForLine(page, 'connectionStatus', kFirmwareReady);
            await page.getByRole('button', {name: 'Press to start uploading'}).tap();
            await waitInPage(
                page, () => document.getElementById('progress').value > 0, null, kLong);
            run.unplugUsb();
            const why = await detailOf(page, 'portDetail');
            assert.match(why, /went away/);
            assert.notEqual(await page.locator('#uploadStatus').inputValue(), 'Upload finished.');
            await waitInPage(
                page, () => !document.getElementById('connectUsb').disabled, null, kLong);
        } finally {
            await run.close();
        }
    });

    test('the interface held by the system: says so and what to try', async () => {
        const run = await phonePage(browser, kUsbChips.ch34x, null, {interfaceHeld: true});
        const {page} = run;
        try {
            await chooseFile(run, 'basic');
            await page.getByRole('button', {name: 'Connect over USB'}).tap();
            await waitForLine(page, 'connectionStatus', 'Error: Cannot open port.');
            const why = await detailOf(page, 'portDetail');
            assert.match(why, /held by the system or another program/);
            assert.match(why, /on Android, close apps/);
            assert.match(why, /Unable to claim interface\./);
            assert.ok(await page.evaluate(() => window.__fakeUsbRecord.claims) > 0);
        } finally {
            await run.close();
        }
    });

    test('the chooser dismissed: an OTG cable, a powered adapter and the chips that work',
         async () => {
             const run = await phonePage(browser, kUsbChips.cp210x, null, {chooser: 'dismiss'});
             const {page} = run;
             try {
                 await chooseFile(run, 'basic');
                 await page.getByRole('button', {name: 'Connect over USB'}).tap();
                 const why = await detailOf(page, 'portDetail');
                 for (const part of [/OTG cable/, /powered USB hub/, /FTDI/, /PL2303/, /CH340/,
                                     /CP210x/, /CDC-ACM/]) {
                     assert.match(why, part);
                 }
                 // Step 2 stays as it was, ready for another try.
                 assert.equal(await page.locator('#connectionStatus').inputValue(), '');
                 assert.equal(await page.locator('#connectUsb').isEnabled(), true);
                 assert.equal(
                     await page.evaluate(() => window.__fakeUsbRecord.requestsWithoutGesture), 0);
             } finally {
                 await run.close();
             }
         });

    test('an adapter without a driver is named by its USB ids', async () => {
        const run = await phonePage(browser, kUsbChips.unknown, null);
        const {page} = run;
        try {
            await chooseFile(run, 'basic');
            await page.getByRole('button', {name: 'Connect over USB'}).tap();
            await waitForLine(page, 'connectionStatus', 'Error: Cannot open port.');
            assert.equal(
                await page.locator('#port').inputValue(), 'USB vendor 0x10C4, product 0x8A2A');
            const why = await detailOf(page, 'portDetail');
            assert.match(why, /no driver for this USB adapter/);
            assert.match(why, /10c4:8a2a/);
        } finally {
            await run.close();
        }
    });
});
