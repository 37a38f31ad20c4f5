// Takes the README's pictures of the web uploader in headless Chromium: each step of
// a streamed upload to the simulated device, a port that would not open, and the
// page a browser without serial ports gets; the page in German and Japanese.
//   node web/tests/screenshots.js OUTPUT_FOLDER
'use strict';

const path = require('path');
const {launchBrowser} = require('./support/browser');
const {openPage} = require('./support/page_run');
const {waitInPage} = require('./support/wait');

const kWait = 90000;

async function shoot(page, folder, name) {
    await page.screenshot({path: path.join(folder, name), fullPage: true});
    console.log(path.join(folder, name));
}

async function lineIs(page, id, text) {
    await waitInPage(page, ([i, t]) => document.getElementById(i).value === t, [id, text], kWait);
}

async function uploadSteps(browser, folder) {
    const run = await openPage(browser, {source: 'hosted', device: ['--initial-baud', '115200']});
    const {page} = run;
    try {
        await waitInPage(
            page, () => document.documentElement.dataset.ready === 'true', null, kWait);
        await shoot(page, folder, 'web-step1-select-file.png');
        const chooser = page.waitForEvent('filechooser');
        await page.getByRole('button', {name: 'Open file...'}).click();
        await (await chooser).setFiles(run.fixture('streamed'));
        await waitInPage(
            page, () => document.getElementById('fileStatus').value !== '', null, kWait);
        await page.locator('#fastSpeed').check();
        await shoot(page, folder, 'web-step2-connect.png');
        await page.getByRole('button', {name: 'Connect', exact: true}).click();
        await lineIs(page, 'connectionStatus', 'Connected: Ready to upload firmware');
        await page.getByRole('button', {name: 'Press to start uploading'}).click();
        await waitInPage(
            page,
            () => document.getElementById('progress').value * 3 >
                document.getElementById('progress').max,
            null, kWait);
        await shoot(page, folder, 'web-step3-upload.png');
        await lineIs(page, 'uploadStatus', 'Upload finished.');
        await shoot(page, folder, 'web-step4-finished.png');
    } finally {
        await run.close();
    }
}

async function refusedPort(browser, folder) {
    const run = await openPage(browser, {source: 'file', device: null, serial: {refuseOpen: true}});
    const {page} = run;
    try {
        await waitInPage(
            page, () => document.documentElement.dataset.ready === 'true', null, kWait);
        const chooser = page.waitForEvent('filechooser');
        await page.getByRole('button', {name: 'Open file...'}).click();
        await (await chooser).setFiles(run.fixture('basic'));
        await page.getByRole('button', {name: 'Connect', exact: true}).click();
        await lineIs(page, 'connectionStatus', 'Error: Cannot open port.');
        await shoot(page, folder, 'web-port-refused.png');
    } finally {
        await run.close();
    }
}

async function noSerial(browser, folder) {
    const run =
        await openPage(browser, {source: 'file', device: null, serial: {withoutSerial: true}});
    try {
        await waitInPage(run.page, () => !document.getElementById('noSerial').hidden, null, kWait);
        await shoot(run.page, folder, 'web-no-serial.png');
    } finally {
        await run.close();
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
            viewport: {width, height: 900},
        });
        const {page} = run;
        try {
            await waitInPage(
                page, () => document.documentElement.dataset.ready === 'true', null, kWait);
            const chooser = page.waitForEvent('filechooser');
            await page.locator('#openFile').click();
            await (await chooser).setFiles(run.fixture('streamed'));
            await waitInPage(
                page, () => document.getElementById('fileStatus').value !== '', null, kWait);
            await page.locator('#fastSpeed').check();
            if (width === 390) {
                await shoot(page, folder, `web-${language.code}-phone.png`);
                continue;
            }
            await page.locator('#connect').click();
            await lineIs(page, 'connectionStatus', language.ready);
            await page.locator('#startUpload').click();
            await lineIs(page, 'uploadStatus', language.finished);
            await shoot(page, folder, `web-${language.code}-finished.png`);
        } finally {
            await run.close();
        }
    }
}

async function main(folder) {
    const browser = await launchBrowser();
    try {
        await uploadSteps(browser, folder);
        await refusedPort(browser, folder);
        await noSerial(browser, folder);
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
