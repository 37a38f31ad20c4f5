// Takes the README's pictures of the web uploader in headless Chromium: each step of
// a streamed upload to the simulated device, a port that would not open, the page a
// browser without serial ports gets, the window on a phone and on a tablet, the
// maker's catalogue beside the hosted page, and the page in German and Japanese.
//   node web/tests/screenshots.js OUTPUT_FOLDER
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launchBrowser} = require('./support/browser');
const {nativeBuild} = require('./support/device');
const {openPage, fixtures, hostedFolder} = require('./support/page_run');
const {kUsbChips} = require('./support/usb_chips');
const {waitForLine, waitInPage} = require('./support/wait');

const kWait = 90000;

async function shoot(page, folder, name) {
    await page.screenshot({path: path.join(folder, name), fullPage: true});
    console.log(path.join(folder, name));
}

async function pageReady(page) {
    await waitInPage(page, () => document.documentElement.dataset.ready === 'true', null, kWait);
}

// Chooses an upload file with the page's Open file button (tapped on a touch
// screen) and waits for the page's verdict on it.
async function chooseFile(run, name, {tap = false} = {}) {
    const {page} = run;
    const chooser = page.waitForEvent('filechooser');
    const button = page.locator('#openFile');
    await (tap ? button.tap() : button.click());
    await (await chooser).setFiles(run.fixture(name));
    await waitInPage(page, () => document.getElementById('fileStatus').value !== '', null, kWait);
}

async function uploadSteps(browser, folder) {
    const run = await openPage(browser, {source: 'hosted', device: ['--initial-baud', '115200']});
    const {page} = run;
    try {
        await pageReady(page);
        await shoot(page, folder, 'web-step1-select-file.png');
        await chooseFile(run, 'streamed');
        await page.locator('#fastSpeed').check();
        await shoot(page, folder, 'web-step2-connect.png');
        await page.getByRole('button', {name: 'Connect', exact: true}).click();
        await waitForLine(page, 'connectionStatus', 'Connected: Ready to upload firmware');
        await page.getByRole('button', {name: 'Press to start uploading'}).click();
        await waitInPage(
            page,
            () => document.getElementById('progress').value * 3 >
                document.getElementById('progress').max,
            null, kWait);
        await shoot(page, folder, 'web-step3-upload.png');
        await waitForLine(page, 'uploadStatus', 'Upload finished.');
        await shoot(page, folder, 'web-step4-finished.png');
    } finally {
        await run.close();
    }
}

async function refusedPort(browser, folder) {
    const run = await openPage(browser, {source: 'file', device: null, serial: {refuseOpen: true}});
    const {page} = run;
    try {
        await pageReady(page);
        await chooseFile(run, 'basic');
        await page.getByRole('button', {name: 'Connect', exact: true}).click();
        await waitForLine(page, 'connectionStatus', 'Error: Cannot open port.');
        await shoot(page, folder, 'web-port-refused.png');
    } finally {
        await run.close();
    }
}

async function noSerial(browser, folder) {
    const run =
        await openPage(browser, {
            source: 'file',
            device: null,
            serial: {withoutSerial: true, withoutUsb: true},
        });
    try {
        await waitInPage(run.page, () => !document.getElementById('noSerial').hidden, null, kWait);
        await shoot(run.page, folder, 'web-no-serial.png');
    } finally {
        await run.close();
    }
}

// A finished upload as a phone (390 x 844, an FTDI adapter over USB, no Web Serial)
// and a tablet (820 x 1180, Web Serial) show it.
async function phoneAndTablet(browser, folder) {
    const screens = [
        {
            name: 'web-phone.png',
            width: 390,
            height: 844,
            usb: {chip: kUsbChips.ftdi, withoutSerial: true},
            connect: 'Connect over USB',
        },
        {name: 'web-tablet.png', width: 820, height: 1180, usb: null, connect: 'Connect'},
    ];
    for (const screen of screens) {
        const run = await openPage(browser, {
            source: 'hosted',
            device: ['--initial-baud', '115200'],
            screen: {width: screen.width, height: screen.height, touch: true},
            usb: screen.usb,
        });
        const {page} = run;
        try {
            await pageReady(page);
            await chooseFile(run, 'streamed', {tap: true});
            await page.locator('#fastSpeed').tap();
            await page.getByRole('button', {name: screen.connect, exact: true}).tap();
            await waitForLine(page, 'connectionStatus', 'Connected: Ready to upload firmware');
            await page.getByRole('button', {name: 'Press to start uploading'}).tap();
            await waitForLine(page, 'uploadStatus', 'Upload finished.');
            await shoot(page, folder, screen.name);
        } finally {
            await run.close();
        }
    }
}

// The page in German and Japanese: at phone width with the file chosen, and on a
// wide screen after an upload whose statuses are in the language.
const kLanguagePictures = [
    {locale: 'de-DE', code: 'de', ready: 'Verbunden: Bereit zur Firmware-Übertragung',
     finished: 'Übertragung abgeschlossen.'},
    {locale: 'ja-JP', code: 'ja', ready: '接続済み: ファームウェアのアップロード準備完了',
     finished: 'アップロードが完了しました。'},
];

async function languagePictures(browser, folder, language) {
    for (const width of [390, 1280]) {
        const run = await openPage(browser, {
            source: 'hosted',
            device: ['--initial-baud', '115200'],
            locale: language.locale,
            screen: {width, height: 900},
        });
        const {page} = run;
        try {
            await pageReady(page);
            await chooseFile(run, 'streamed');
            await page.locator('#fastSpeed').check();
            if (width === 390) {
                await shoot(page, folder, `web-${language.code}-phone.png`);
                continue;
            }
            await page.locator('#connect').click();
            await waitForLine(page, 'connectionStatus', language.ready);
            await page.locator('#startUpload').click();
            await waitForLine(page, 'uploadStatus', language.finished);
            await shoot(page, folder, `web-${language.code}-finished.png`);
        } finally {
            await run.close();
        }
    }
}

// The hosted folder with two firmware images and the catalogue that
// 'solvane-upload catalogue' makes of them, a note on one; the handset's entry
// chosen and fetched, and after Connect it comes first and the controller's is
// marked as not for this device.
async function catalogue(browser, folder) {
    const site = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-catalogue-shot-'));
    fs.cpSync(hostedFolder, site, {recursive: true});
    fs.mkdirSync(path.join(site, 'firmware'));
    for (const name of ['streamed', 'basic']) {
        fs.copyFileSync(path.join(fixtures(), name + '.bin'),
                        path.join(site, 'firmware', name + '.bin'));
    }
    execFileSync(path.join(nativeBuild, 'solvane-upload'),
                 ['catalogue', site, '--note', 'en=Faster slewing near the pole.',
                  'firmware/streamed.bin']);
    const run = await openPage(browser, {source: 'hosted', device: [], hostedFolder: site});
    try {
        const {page} = run;
        await waitInPage(page, () => document.querySelectorAll('.catalogue-entry').length === 2,
                         null, kWait, 'the catalogue\'s entries');
        await page.locator('.catalogue-entry', {hasText: 'Quenda handset'}).click();
        await waitForLine(page, 'fileStatus', 'Validated: Quenda firmware, version: 01.04.00.02');
        await page.locator('#connect').click();
        await waitForLine(page, 'connectionStatus', 'Connected: Ready to upload firmware');
        await waitInPage(page, () => document.querySelector('.catalogue-entry')
                                         .innerText.startsWith('Quenda'),
                         null, kWait, 'the device\'s entry first');
        await shoot(page, folder, 'web-catalogue.png');
    } finally {
        await run.close();
        fs.rmSync(site, {recursive: true, force: true});
    }
}

async function main(folder) {
    const browser = await launchBrowser();
    try {
        await uploadSteps(browser, folder);
        await refusedPort(browser, folder);
        await noSerial(browser, folder);
        await phoneAndTablet(browser, folder);
        await catalogue(browser, folder);
        for (const language of kLanguagePictures) {
            await languagePictures(browser, folder, language);
        }
    } finally {
        await browser.close();
    }
}

main(path.resolve(process.argv[2] || 'docs/screenshots')).catch((error) => {
    console.error(error);
    process.exit(1);
});
