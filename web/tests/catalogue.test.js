// The maker's catalogue on the hosted page, in Chromium: a copy of the hosted
// folder with firmware/ and the catalogue.json that 'solvane-upload catalogue'
// makes of it, served on loopback. An entry chosen is fetched, checked and
// uploaded to the simulated device; a tampered file, a site that fails and a
// catalogue that cannot be used are told; a page used once offers it offline;
// from disk nothing is fetched.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const {launchBrowser} = require('./support/browser');
const {nativeBuild} = require('./support/device');
const {checkContent} = require('./support/device_content');
const {openPage, fixtures, hostedFolder} = require('./support/page_run');
const {waitForLine, waitInPage} = require('./support/wait');

const kLong = 90000;
const kNote = '<b>Faster</b> slewing <img src=x onerror="document.title=1">';
const kValidated = 'Validated: Quenda firmware, version: 01.04.00.02';
const kRefused = 'Refused: the file on the site is not the one the catalogue lists.';

// The hosted folder with the two firmware fixtures and their catalogue.
function siteFolder(change = () => {}) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-catalogue-site-'));
    fs.cpSync(hostedFolder, folder, {recursive: true});
    fs.mkdirSync(path.join(folder, 'firmware'));
    for (const name of ['streamed', 'basic']) {
        fs.copyFileSync(path.join(fixtures(), name + '.bin'),
                        path.join(folder, 'firmware', name + '.bin'));
    }
    execFileSync(path.join(nativeBuild, 'solvane-upload'),
                 ['catalogue', folder, '--note', 'en=' + kNote, 'firmware/streamed.bin']);
    change(folder);
    return folder;
}

async function entries(page) {
    return page.evaluate(() => Array.from(document.querySelectorAll('.catalogue-entry'),
                                          (b) => b.innerText.replace(/\s+/g, ' ').trim()));
}

async function waitForEntries(page) {
    await waitInPage(page, () => document.querySelectorAll('.catalogue-entry').length > 0, null,
                     kLong, 'the catalogue\'s entries');
}

async function chooseEntry(page, product) {
    await page.locator('.catalogue-entry', {hasText: product}).click();
}

async function catalogueStatus(page) {
    await waitInPage(page, () => !document.getElementById('catalogueStatus').hidden &&
                                     document.getElementById('catalogueProgress').hidden,
                     null, kLong, 'the fetch\'s outcome');
    return page.locator('#catalogueStatus').innerText();
}

async function problems(page) {
    return page.evaluate(
        () => Array.from(document.querySelectorAll('#catalogueProblems li'), (li) => li.textContent));
}

describe('the maker\'s catalogue beside the hosted page', {concurrency: 1}, () => {
    let browser;
    const folders = [];
    const site = (change) => {
        const folder = siteFolder(change);
        folders.push(folder);
        return folder;
    };
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser.close();
        for (const folder of folders) {
            fs.rmSync(folder, {recursive: true, force: true});
        }
    });

    test('an entry is fetched, checked and uploaded; after Connect the device\'s come first',
         {timeout: 120000}, async () => {
             const run = await openPage(browser, {source: 'hosted', device: [],
                                                  hostedFolder: site()});
             try {
                 const {page} = run;
                 await waitForEntries(page);
                 const shown = await entries(page);
                 assert.equal(shown.length, 2, shown.join(' | '));
                 assert.match(shown[0], /^Orlan controller \d\d\.\d\d\.\d\d\.\d\d \d{4}-\d\d-\d\d$/);
                 assert.match(shown[1], /^Quenda handset 01\.04\.00\.02 \d{4}-\d\d-\d\d /);
                 // The note is text: its markup shows, and makes no element.
                 assert.ok(shown[1].endsWith(kNote.replace(/\s+/g, ' ')), shown[1]);
                 assert.equal(await page.locator('#catalogue b, #catalogue img').count(), 0);
                 assert.doesNotMatch(await page.title(), /^1$/);

                 await chooseEntry(page, 'Quenda handset');
                 await waitForLine(page, 'fileStatus',
                                   kValidated);
                 assert.ok(run.log.requests.some((url) => url.endsWith('/firmware/streamed.bin')));
                 assert.equal(await page.locator('#catalogueStatus').isHidden(), true);
                 await page.getByRole('button', {name: 'Connect', exact: true}).click();
                 await waitForLine(page, 'connectionStatus', 'Connected: Ready to upload firmware');
                 await waitInPage(page, () => document.querySelector('.catalogue-entry')
                                                  .innerText.startsWith('Quenda'),
                                  null, kLong, 'the device\'s entry first');
                 const after = await entries(page);
                 assert.match(after[0], /^Quenda handset/);
                 assert.match(after[1], /^Orlan controller .* not for this device$/);
                 await page.getByRole('button', {name: 'Press to start uploading'}).click();
                 await waitForLine(page, 'uploadStatus', 'Upload finished.', kLong);
                 await checkContent(run, 'streamed');
             } finally {
                 await run.close();
             }
         });

    test('a file that is not the one listed is refused', {timeout: 60000}, async () => {
        const folder = site((root) => {
            const file = path.join(root, 'firmware', 'streamed.bin');
            const bytes = fs.readFileSync(file);
            bytes[bytes.length - 1] ^= 0x01;
            fs.writeFileSync(file, bytes);
        });
        const run = await openPage(browser, {source: 'hosted', device: null, hostedFolder: folder});
        try {
            await waitForEntries(run.page);
            await chooseEntry(run.page, 'Quenda handset');
            assert.equal(await catalogueStatus(run.page), kRefused);
            assert.equal(await run.page.locator('#fileStatus').inputValue(), '');
        } finally {
            await run.close();
        }
    });

    test('a site that fails says how', {timeout: 60000}, async () => {
        const size = fs.statSync(path.join(fixtures(), 'streamed.bin')).size;
        let mode = 'missing';
        let cut = null;  // ends the held transfer
        const intercept = (pathname, request, response) => {
            if (!pathname.endsWith('/firmware/streamed.bin')) {
                return false;
            }
            if (mode === 'missing') {
                response.writeHead(404);
                response.end();
            } else if (mode === 'cut') {
                response.writeHead(200, {'Content-Length': String(size)});
                response.write(Buffer.alloc(1000));
                cut = () => response.socket.destroy();
            } else {
                request.socket.destroy();
            }
            return true;
        };
        const run = await openPage(browser,
                                   {source: 'hosted', device: null, hostedFolder: site(), intercept});
        try {
            const cases = [
                ['missing',
                 'streamed.bin could not be fetched: the site answered with status 404.'],
                ['cut', /^streamed\.bin could not be fetched: the transfer stopped after \d+ of \d+ bytes\.$/],
                ['offline',
                 'streamed.bin could not be fetched: the site does not answer. Is this computer offline?'],
            ];
            await waitForEntries(run.page);
            for (const [name, words] of cases) {
                mode = name;
                await chooseEntry(run.page, 'Quenda handset');
                if (name === 'cut') {
                    // The bar shows what came, and no entry can be chosen meanwhile.
                    await waitInPage(run.page, (total) => {
                        const bar = document.getElementById('catalogueProgress');
                        return !bar.hidden && bar.value === 1000 && bar.max === total;
                    }, size, 20000, 'the progress bar at 1000 bytes');
                    assert.equal(await run.page.locator('.catalogue-entry:enabled').count(), 0);
                    assert.match(await run.page.locator('#catalogueStatus').innerText(),
                                 /^Fetching streamed\.bin from the site\.\.\.$/);
                    cut();
                }
                const said = await catalogueStatus(run.page);
                if (typeof words === 'string') {
                    assert.equal(said, words, name);
                } else {
                    assert.match(said, words, name);
                }
                assert.equal(await run.page.locator('#fileStatus').inputValue(), '');
            }
        } finally {
            if (cut) {
                cut();  // a held transfer would keep the server from closing
            }
            await run.close();
        }
    });

    test('a catalogue that cannot be used, or some of its entries, is told once',
         {timeout: 60000}, async () => {
             const cases = [
                 {name: 'not JSON', text: '{"format": 1, "entries": [',
                  entries: 0,
                  problems: ['The maker\'s catalogue is not valid JSON; nothing from it is offered.']},
                 {name: 'format 7', text: '{"format": 7, "entries": []}', entries: 0,
                  problems: ['The maker\'s catalogue has format version 7, which this uploader ' +
                             'does not read; nothing from it is offered.']},
                 {name: 'entries left out', entries: 1,
                  change(listed) {
                      listed.entries[0].path = '../../etc/passwd';
                      listed.entries.push({path: 'http://elsewhere.example/x.bin'});
                  },
                  problems: ['Catalogue entry 1 (../../etc/passwd) left out: its path leaves the ' +
                             'catalogue\'s folder.',
                             'Catalogue entry 3 (http://elsewhere.example/x.bin) left out: kind ' +
                             'is missing or wrong.']},
             ];
             for (const c of cases) {
                 const folder = site((root) => {
                     const file = path.join(root, 'catalogue.json');
                     if (c.text) {
                         fs.writeFileSync(file, c.text);
                     } else {
                         const listed = JSON.parse(fs.readFileSync(file, 'utf8'));
                         c.change(listed);
                         fs.writeFileSync(file, JSON.stringify(listed));
                     }
                 });
                 const run = await openPage(browser, {source: 'hosted', device: null,
                                                      hostedFolder: folder});
                 try {
                     await waitInPage(run.page,
                                      () => !document.getElementById('catalogueProblems').hidden,
                                      null, kLong, c.name);
                     assert.deepEqual(await problems(run.page), c.problems, c.name);
                     assert.equal((await entries(run.page)).length, c.entries, c.name);
                 } finally {
                     await run.close();
                 }
             }
         });

    test('with the empty catalogue, with none, and from disk, step 1 is as it always was',
         {timeout: 60000}, async () => {
             const none = site((root) => fs.rmSync(path.join(root, 'catalogue.json')));
             const cases = [
                 {source: 'hosted'},  // dist/web as delivered: its catalogue lists nothing
                 {source: 'hosted', hostedFolder: none},
                 {source: 'file'},
             ];
             for (const {source, hostedFolder} of cases) {
                 const run = await openPage(browser, {source, device: null, hostedFolder});
                 try {
                     await waitInPage(run.page, () => document.documentElement.dataset.ready, null,
                                      kLong);
                     await run.page.waitForTimeout(300);
                     assert.equal(await run.page.locator('#catalogue').isHidden(), true, source);
                     if (source === 'hosted') {
                         assert.ok(run.log.requests.some((url) => url.endsWith('/catalogue.json')));
                     }
                     if (source === 'file') {
                         assert.deepEqual(
                             run.log.requests.filter((url) => !url.startsWith('file:') &&
                                                              !url.startsWith('data:')),
                             []);
                     }
                 } finally {
                     await run.close();
                 }
             }
         });

    test('a page used once offers the catalogue and its files offline', {timeout: 120000},
         async () => {
             let offline = false;
             const intercept = (pathname, request) => {
                 if (offline) {
                     request.socket.destroy();
                     return true;
                 }
                 return false;
             };
             const run = await openPage(browser, {source: 'hosted', device: null,
                                                  hostedFolder: site(), intercept});
             try {
                 const {page} = run;
                 // The worker keeps the page's files, then controls the page once it
                 // is opened again; the entry fetched then is kept as well.
                 await page.evaluate(async () => {
                     await navigator.serviceWorker.ready;
                 });
                 await page.reload();
                 await waitInPage(page, () => Boolean(navigator.serviceWorker.controller), null, kLong);
                 await waitForEntries(page);
                 await chooseEntry(page, 'Quenda handset');
                 await waitForLine(page, 'fileStatus',
                                   kValidated);
                 offline = true;
                 await page.reload();
                 await waitForEntries(page);
                 await chooseEntry(page, 'Quenda handset');
                 await waitForLine(page, 'fileStatus',
                                   kValidated);
             } finally {
                 await run.close();
             }
         });
});
