// The page in the browser's language: German and Japanese at phone width and on a
// wide screen, every word in the language and nothing wider than the page or cut
// off; the language menu, remembered when the page opens again.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {checkContent} = require('./support/device_content');
const {eachSource} = require('./support/each_source');
const {waitForLine, waitInPage} = require('./support/wait');

const kReady = {timeout: 30000};

// Elements whose text does not fit their box, and whether the page scrolls sideways.
function overflowIn(page) {
    return page.evaluate(async () => {
        await document.fonts.ready;  // measured in the fonts the page shows
        const cut = [];
        for (const element of document.querySelectorAll(
                 '#window h1, #window h2, #window button, #window label, #window select, ' +
                 '#window .detail, #window input[type=text]')) {
            if (element.offsetParent !== null && element.scrollWidth > element.clientWidth + 1) {
                cut.push(element.id || element.textContent);
            }
        }
        const root = document.documentElement;
        return {cut, sideways: root.scrollWidth > root.clientWidth};
    });
}

// Chooses one of the upload files with the page's Open file button, whatever it says.
async function openFixture(run, name) {
    const chooser = run.page.waitForEvent('filechooser');
    await run.page.locator('#openFile').click();
    await (await chooser).setFiles(run.fixture(name));
}

const kLanguages = [
    {locale: 'de-DE', heading: 'Schritt 1: Datei auswählen', open: 'Datei öffnen...',
     usb: 'Über USB verbinden', version: 'Version'},
    {locale: 'ja-JP', heading: 'ステップ 1: ファイルを選ぶ', open: 'ファイルを開く...',
     usb: 'USB で接続', version: 'バージョン'},
];

eachSource((source, open) => {
    for (const language of kLanguages) {
        for (const width of [390, 1280]) {
            test(`in ${language.locale} at ${width} px every word fits`, async () => {
                const run = await open({
                    device: null,
                    serial: {},
                    locale: language.locale,
                    screen: {width, height: 900},
                });
                try {
                    const {page, log} = run;
                    await page.waitForSelector('html[data-ready=true]', kReady);
                    assert.equal(await page.locator('#heading1').innerText(), language.heading);
                    assert.equal(await page.locator('#openFile').innerText(), language.open);
                    assert.equal(await page.locator('#connectUsb').textContent(), language.usb);
                    assert.equal(await page.locator('html').getAttribute('lang'),
                                 language.locale.slice(0, 2));
                    assert.deepEqual(await overflowIn(page), {cut: [], sideways: false});
                    // A validated firmware's line, one of the longest of step 1.
                    await openFixture(run, 'streamed');
                    await waitInPage(
                        page, () => document.getElementById('fileStatus').value !== '', null,
                        kReady.timeout);
                    assert.deepEqual(await overflowIn(page), {cut: [], sideways: false});
                    // The whole line, the word for version too, shown without scrolling.
                    const status = await page.locator('#fileStatus').evaluate((line, version) => ({
                        version: line.value.includes(version),
                        hidden: line.scrollHeight > line.clientHeight + 1 ||
                            line.scrollWidth > line.clientWidth + 1,
                    }), language.version);
                    assert.deepEqual(status, {version: true, hidden: false});
                    // The About box too.
                    await page.locator('#about').click();
                    const about = await page.locator('#aboutBox').evaluate((box) => ({
                        cut: box.scrollWidth > box.clientWidth + 1,
                        right: box.getBoundingClientRect().right <= window.innerWidth,
                    }));
                    assert.deepEqual(about, {cut: false, right: true});
                    assert.deepEqual(log.consoleErrors, []);
                } finally {
                    await run.close();
                }
            });
        }
    }

    // The reason a firmware image is refused, down to its record, in German.
    test('in de-DE a refused image is explained in German', async () => {
        const run = await open({device: null, serial: {}, locale: 'de-DE',
                                screen: {width: 390, height: 900}});
        try {
            const {page, log} = run;
            await page.waitForSelector('html[data-ready=true]', kReady);
            await openFixture(run, 'refused');
            await waitInPage(page, () => !document.getElementById('fileDetail').hidden, null,
                             kReady.timeout);
            assert.equal(await page.locator('#fileDetail').innerText(),
                         'refused.bin: Datensatz 2 (DataRecord) enthält mehr als 251 Bytes: Die ' +
                         'Datei ist beschädigt oder fehlerhaft erstellt; laden Sie sie erneut ' +
                         'herunter, und wenn sie wieder abgelehnt wird, bitten Sie ihren Hersteller ' +
                         'um eine neue.');
            assert.deepEqual(await overflowIn(page), {cut: [], sideways: false});
            assert.deepEqual(log.consoleErrors, []);
        } finally {
            await run.close();
        }
    });

    // A whole upload in German through an adapter that holds answers: every
    // status in German, the slow line told in German with its decimal comma, and
    // the device holding the image.
    test('in de-DE an upload tells every status in German', {timeout: 180000}, async () => {
        const run = await open({device: ['--initial-baud', '115200', '--adapter', 'ftdi:16'],
                                locale: 'de-DE'});
        try {
            const {page, log} = run;
            await page.waitForSelector('html[data-ready=true]', kReady);
            await openFixture(run, 'streamed');
            await waitForLine(
                page, 'fileStatus', 'Geprüft: Quenda-Firmware, Version: 01.04.00.02');
            await page.locator('#fastSpeed').check();
            await page.locator('#connect').click();
            await waitForLine(
                page, 'connectionStatus', 'Verbunden: Bereit zur Firmware-Übertragung');
            await page.locator('#startUpload').click();
            await waitInPage(page, () => !document.getElementById('uploadDetail').hidden, null,
                             90000);
            const told = await page.locator('#uploadDetail').innerText();
            await waitForLine(page, 'uploadStatus', 'Übertragung abgeschlossen.');
            assert.match(told, /etwa \d+ ms verspätet/);
            assert.match(told, /\d+,\d-mal so lange/);
            assert.ok(told.includes('ATTR{latency_timer}="1"'), told);
            await checkContent(run, 'streamed');
            assert.deepEqual(log.consoleErrors, []);
        } finally {
            await run.close();
        }
    });

    test('the language menu changes every word and is remembered', async () => {
        const run = await open({device: null, serial: {}});
        try {
            const {page} = run;
            await page.waitForSelector('html[data-ready=true]', kReady);
            assert.equal(await page.locator('#heading2').innerText(),
                         'Step 2: Connect to the device');
            assert.equal(await page.locator('#language').inputValue(), 'en');
            await page.locator('#language').selectOption('fr');
            await waitInPage(
                page, () => document.getElementById('heading2').textContent.startsWith('Étape 2'),
                null, kReady.timeout);
            assert.equal(await page.locator('#heading2').innerText(),
                         'Étape 2\u00a0: se connecter à l\'appareil');
            await page.reload();
            await page.waitForSelector('html[data-ready=true]', kReady);
            assert.equal(await page.locator('#language').inputValue(), 'fr');
            assert.equal(await page.locator('#connect').innerText(), 'Connecter');
            await page.locator('#language').selectOption('en');
            await waitInPage(
                page, () => document.getElementById('connect').textContent === 'Connect', null,
                kReady.timeout);
        } finally {
            await run.close();
        }
    });
});
