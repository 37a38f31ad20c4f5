// The page itself, without a device: what it shows before anything happens, the
// About box, the keyboard, a browser without serial ports, a dropped file, and
// that it makes no request beyond its own files.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const {test} = require('node:test');
const {eachSource} = require('./support/each_source');
const {majorMinor} = require('./support/project_version');
const {waitInPage} = require('./support/wait');

const kReady = {
    timeout: 30000
};

eachSource((source, open) => {
    async function withPage(serial, body) {
        const run = await open({device: null, serial});
        try {
            await body(run);
        } finally {
            await run.close();
        }
    }

    test('starts at step 1 with the window\'s words and only Open file enabled', async () => {
        await withPage({}, async ({page, log}) => {
            await page.waitForSelector('html[data-ready=true]', kReady);
            const title = await page.title();
            assert.ok(title.startsWith('Solvane Uploader ' + majorMinor + '. ('), title);
            const headings = await page.locator('h2[id^=heading]').allInnerTexts();
            assert.deepEqual(headings, [
                'Step 1: Select the file',
                'Step 2: Connect to the device',
                'Step 3:Upload the file to the device',
                'Step 4: Upload finished',
            ]);
            assert.equal(await page.locator('#step1').getAttribute('aria-current'), 'step');
            for (const name of ['Open file...', 'About...']) {
                assert.equal(await page.getByRole('button', {name}).isEnabled(), true, name);
            }
            for (const name of ['Connect', 'Disconnect', 'Press to start uploading']) {
                for (const b of await page.getByRole('button', {name, exact: true}).all()) {
                    assert.equal(await b.isDisabled(), true, name);
                }
            }
            const box =
                page.getByRole('checkbox', {name: 'Connect at 115200 Baud (Check for Ostrel)'});
            assert.equal(await box.isDisabled(), true);
            // The names assistive technology reads, as in the desktop window.
            for (const name of ['Step 1 status', 'Step 2 status', 'Step 3 status', 'Port']) {
                assert.equal(await page.getByRole('textbox', {name, exact: true}).count(), 1, name);
            }
            assert.equal(await page.getByRole('progressbar', {name: 'Upload progress'}).count(), 1);
            assert.equal(
                await page.locator('#step1 h2').evaluate((h) => getComputedStyle(h).fontWeight),
                '700');
            assert.deepEqual(log.consoleErrors, []);
        });
    });

    test('About opens and closes by keyboard and shows the About texts', async () => {
        await withPage({}, async ({page}) => {
            await page.waitForSelector('html[data-ready=true]', kReady);
            await page.getByRole('button', {name: 'About...'}).focus();
            await page.keyboard.press('Enter');
            const dialog = page.getByRole('dialog');
            assert.equal(await dialog.isVisible(), true);
            const text = await dialog.innerText();
            for (const line
                     of ['Solvane Uploader v. ' + majorMinor + '.',
                         'For uploading files onto Solvane products:',
                         '- Orlan/Ostrel telescope controller firmware',
                         '- Solvane Quenda firmware',
                         '- Solvane Quenda astronomical database',
                         'Made by Solvane for its telescope owners.',
            ]) {
                assert.ok(text.includes(line), line);
            }
            await page.keyboard.press('Escape');
            assert.equal(await dialog.isVisible(), false);
        });
    });

    test('About opens on its close button: Enter closes it, the link is a Tab away', async () => {
        await withPage({}, async ({page}) => {
            await page.waitForSelector('html[data-ready=true]', kReady);
            const dialog = page.getByRole('dialog');
            const focused = () => page.evaluate(() => document.activeElement.id);
            await page.getByRole('button', {name: 'About...'}).focus();
            await page.keyboard.press('Enter');
            assert.equal(await dialog.isVisible(), true);
            assert.equal(await focused(), 'aboutClose');
            await page.keyboard.press('Tab');
            assert.equal(await focused(), 'aboutWeb');
            const link = page.getByRole('link', {name: 'www.solvane.example'});
            assert.equal(await link.getAttribute('href'), 'https://www.solvane.example');
            await page.keyboard.press('Shift+Tab');
            assert.equal(await focused(), 'aboutClose');
            await page.keyboard.press('Enter');
            assert.equal(await dialog.isVisible(), false);
            // Opened again, Enter at once closes it and follows nothing.
            await page.getByRole('button', {name: 'About...'}).focus();
            await page.keyboard.press('Enter');
            assert.equal(await dialog.isVisible(), true);
            await page.keyboard.press('Enter');
            assert.equal(await dialog.isVisible(), false);
            assert.equal(page.context().pages().length, 1);
        });
    });

    test('a file dropped on the page is taken as the chosen file', async () => {
        await withPage({}, async (run) => {
            const {page} = run;
            await page.waitForSelector('html[data-ready=true]', kReady);
            const bytes = [...fs.readFileSync(run.fixture('basic'))];
            await page.evaluate((content) => {
                const transfer = new DataTransfer();
                transfer.items.add(new File([new Uint8Array(content)], 'basic.bin'));
                document.body.dispatchEvent(new DragEvent(
                    'drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
            }, bytes);
            await waitInPage(
                page, () => document.getElementById('fileStatus').value !== '', null, 30000);
            assert.equal(
                await page.locator('#fileStatus').inputValue(),
                'Validated: Orlan Firmware, version: 01.03.00.07');
            assert.equal(await page.locator('#step2').getAttribute('aria-current'), 'step');
            // The keyboard goes on with step 2.
            assert.equal(await page.evaluate(() => document.activeElement.id), 'connect');
        });
    });

    test('Connect asks the browser\'s chooser only from the click', async () => {
        await withPage({chooser: 'dismiss'}, async (run) => {
            const {page} = run;
            await page.waitForSelector('html[data-ready=true]', kReady);
            assert.match(await page.locator('#chooserNote').innerText(), /browser's own/);
            // Nothing asks for a port without the user's gesture.
            assert.equal(
                await page.evaluate(() => window.__fakeSerialRecord.requestsWithoutGesture), 0);
        });
    });

    test('a chooser dismissed says nothing; a refused permission (Firefox\'s prompt) is explained',
         async () => {
             for (const [chooser, expected] of [['dismiss', null], ['deny', /Firefox/]]) {
                 await withPage({chooser}, async (run) => {
                     const {page} = run;
                     await page.waitForSelector('html[data-ready=true]', kReady);
                     const files = page.waitForEvent('filechooser');
                     await page.getByRole('button', {name: 'Open file...'}).click();
                     await (await files).setFiles(run.fixture('basic'));
                     await waitInPage(
                         page, () => !document.getElementById('connect').disabled, null, 30000);
                     await page.getByRole('button', {name: 'Connect', exact: true}).click();
                     const detail = page.locator('#portDetail');
                     if (expected === null) {
                         await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
                         assert.equal(await detail.isVisible(), false, chooser);
                     } else {
                         await detail.waitFor({state: 'visible', timeout: 30000});
                         const text = await detail.innerText();
                         assert.match(text, expected);
                         assert.match(text, /site permission/);
                     }
                     assert.equal(await page.locator('#connectionStatus').inputValue(), '');
                 });
             }
         });

    test('a browser without serial ports gets a page that names those that have them', async () => {
        await withPage({withoutSerial: true, withoutUsb: true}, async ({page}) => {
            await page.waitForSelector('#noSerial:not([hidden])', kReady);
            const text = await page.locator('#noSerial').innerText();
            for (const browserName of
                     ['Chrome', 'Edge', 'Opera', 'Chromium', 'Chrome for Android', 'Firefox']) {
                assert.ok(text.includes(browserName), browserName);
            }
            assert.equal(await page.locator('button').count(), 0);
            assert.equal(await page.locator('#window').count(), 0);
        });
    });

    test('makes no request beyond its own files, and its policy forbids any', async () => {
        await withPage({}, async ({page, log, source}) => {
            await page.waitForSelector('html[data-ready=true]', kReady);
            const origin = new URL(source.url).origin;
            for (const url of log.requests) {
                const own = source.url.startsWith('file:') ?
                    url.startsWith('file:') || url.startsWith('data:') :
                    url.startsWith(origin);
                assert.ok(own, url);
            }
            const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]')
                               .getAttribute('content');
            assert.match(policy, /default-src 'none'/);
            assert.doesNotMatch(policy, /https?:|\*/);
            // A request the page might try elsewhere is refused by the policy itself.
            const refused = await page.evaluate(async () => {
                try {
                    await fetch('http://192.0.2.1/');
                    return false;
                } catch (error) {
                    return true;
                }
            });
            assert.equal(refused, true);
            assert.equal(log.requests.some((url) => url.includes('192.0.2.1')), false);
        });
    });
});
