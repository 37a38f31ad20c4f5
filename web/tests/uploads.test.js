// The real page in Debian's Chromium, clicked and typed at as a user would, against
// the simulated device on a pseudo-terminal: every case from the hosted folder and
// again from the single file opened from disk. Where an upload finishes, what the
// device received is compared with the upload file byte for byte.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const crypto = require('node:crypto');
const fs = require('node:fs');
const {eachSource} = require('./support/each_source');
const {checkContent} = require('./support/device_content');
const {reportFaults, saveReport} = require('./support/report_sections');
const {waitForLine, waitInPage} = require('./support/wait');

const kQuenda = [];
const kOrlan = ['--identification', '0x00010007'];
const kAt115200 = ['--initial-baud', '115200'];
const kLong = 90000;  // the slowest case is a few seconds; a fault must not hang the run

const kFinished = 'Upload finished.';

// Steps the user takes, as the cases list them.
async function chooseFile(run, name) {
    const {page} = run;
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', {name: 'Open file...'}).click();
    await (await chooser).setFiles(run.fixture(name));
    // The verdict on the file is the sign that the page has taken it.
    await waitInPage(page, () => document.getElementById('fileStatus').value !== '', null, kLong);
}

async function connect(run, fast) {
    const {page} = run;
    if (fast) {
        // By keyboard: the check box takes a Space.
        await page.locator('#fastSpeed').focus();
        await page.keyboard.press('Space');
        assert.equal(await page.locator('#fastSpeed').isChecked(), true);
    }
    await page.getByRole('button', {name: 'Connect', exact: true}).click();
}

// What the browser tells of the chosen port: the test port's USB ids.
async function checkChosenPort(page) {
    assert.equal(await page.locator('#port').inputValue(), 'USB vendor 0x0403, product 0x6015');
}

async function line(page, id) { return page.locator('#' + id).inputValue(); }

async function detail(page, id) {
    return (await page.locator('#' + id).isVisible()) ? page.locator('#' + id).innerText() : '';
}

async function currentStep(page) {
    return page.evaluate(() => {
        const current = document.querySelector('.step.current');
        return current ? Number(current.id.replace('step', '')) : 0;
    });
}

// Only the current step's controls are enabled.
async function enabledControls(page) {
    return page.evaluate(
        () => ['openFile', 'connect', 'disconnect', 'fastSpeed', 'startUpload', 'finishDisconnect']
                  .filter(
                      (id) => !document.getElementById(id).disabled,
                      ),
    );
}
const kEnabledInStep = {
    1: ['openFile'],
    2: ['connect', 'disconnect', 'fastSpeed'],
    3: ['startUpload'],
    4: ['finishDisconnect'],
};

// Every open of the port as Web Serial needs it, each at the line's speed (the
// engine may close and open again at the same speed).
function checkOpens(run, speed) {
    const opens = run.opens;
    assert.ok(opens.length > 0);
    assert.deepEqual(new Set(opens.map((o) => o.baudRate)), new Set([speed]));
    for (const open of opens) {
        assert.ok(open.bufferSize >= 8192, 'bufferSize ' + open.bufferSize);
        assert.deepEqual(
            [open.dataBits, open.parity, open.stopBits, open.flowControl],
            [8, 'none', 1, 'none'],
        );
    }
}

async function upload(run, fixture, fast, ready) {
    const {page} = run;
    await chooseFile(run, fixture);
    assert.equal(await currentStep(page), 2);
    assert.deepEqual(await enabledControls(page), kEnabledInStep[2]);
    await connect(run, fast);
    await waitForLine(page, 'connectionStatus', ready);
    await checkChosenPort(page);
    assert.equal(await currentStep(page), 3);
    assert.deepEqual(await enabledControls(page), kEnabledInStep[3]);
    await page.getByRole('button', {name: 'Press to start uploading'}).click();
}

async function finishes(run, fixture) {
    const {page} = run;
    await waitForLine(page, 'uploadStatus', kFinished);
    assert.equal(await currentStep(page), 4);
    assert.deepEqual(await enabledControls(page), kEnabledInStep[4]);
    const bar = await page.locator('#progress').evaluate((p) => [p.value, p.max]);
    assert.equal(bar[0], bar[1]);
    await checkContent(run, fixture);
}

const kCases = [
    {
        name: 'streamed firmware at 115200',
        device: [...kQuenda, ...kAt115200],
        async run(run) {
            await upload(run, 'streamed', true, 'Connected: Ready to upload firmware');
            // Leaving mid-upload asks first.
            await waitInPage(
                run.page, () => document.getElementById('progress').value > 0, null, kLong);
            assert.equal(await run.page.evaluate(() => dispatchBeforeUnload()), true);
            await finishes(run, 'streamed');
            assert.equal(await run.page.evaluate(() => dispatchBeforeUnload()), false);
            checkOpens(await readLog(run), 115200);
        },
    },
    {
        name: 'through an adapter that holds answers 16 ms: told below the upload status',
        device: [...kQuenda, ...kAt115200, '--adapter', 'ftdi:16'],
        async run(run) {
            await upload(run, 'streamed', true, 'Connected: Ready to upload firmware');
            // Told during the upload, below its status, and left there after it.
            await waitInPage(
                run.page, () => !document.getElementById('uploadDetail').hidden, null, kLong);
            const told = await detail(run.page, 'uploadDetail');
            await finishes(run, 'streamed');
            assert.match(told, /about \d+ ms late .*: the USB adapter holds them back\./);
            // Both systems' fixes: the page cannot change the adapter itself.
            assert.match(told, /The page cannot change the adapter/);
            assert.ok(told.includes('ATTR{latency_timer}="1"'), told);
            assert.ok(told.includes('/sys/bus/usb-serial/devices/<ttyUSBn>/latency_timer'), told);
            assert.match(told, /Advanced, Latency Timer \(msec\): 1/);
        },
    },
    {
        name: 'through an adapter that holds answers 1 ms: nothing to tell',
        device: [...kQuenda, ...kAt115200, '--adapter', 'ftdi:1'],
        async run(run) {
            await upload(run, 'streamed', true, 'Connected: Ready to upload firmware');
            await finishes(run, 'streamed');
            assert.equal(
                await run.page.evaluate(() => document.getElementById('uploadDetail').hidden), true);
        },
    },
    {
        name: 'basic firmware at 9600, and its support report',
        device: kOrlan,
        async run(run) {
            const {page} = run;
            assert.equal(await page.isDisabled('#finishReport'), true);
            await upload(run, 'basic', false, 'Connected: Ready to upload firmware');
            // Step 4 offers the report (before the device goes away); it comes as a
            // download, no request made.
            await waitForLine(page, 'uploadStatus', kFinished);
            const requests = run.log.requests.length;
            assert.deepEqual(await offeredReports(page), ['finishReport']);
            const report = await saveReport(page, 'finishReport');
            assert.equal(report.name, 'solvane-uploader-report.txt');
            const faults = reportFaults(report.text, {
                program: 'Solvane Uploader (web page)',
                fileName: 'basic.bin',
                sha256: crypto.createHash('sha256')
                            .update(fs.readFileSync(run.fixture('basic')))
                            .digest('hex'),
                port: 'USB vendor 0x0403, product 0x6015',
                identity: '0x00010007',
                ready: 'Connected: Ready to upload firmware',
                finished: kFinished,
            });
            assert.deepEqual(faults, [], report.text);
            const userAgent = await page.evaluate(() => navigator.userAgent);
            assert.ok(report.text.includes('\n  System:       ' + userAgent + '\n'), report.text);
            assert.deepEqual(run.log.requests.slice(requests).filter((url) => !url.startsWith('blob:')),
                             []);
            await finishes(run, 'basic');
            checkOpens(await readLog(run), 9600);
        },
    },
    {
        name: 'a data file',
        device: kQuenda,
        async run(run) {
            await upload(run, 'data', false, 'Connected: Ready to upload data file');
            await finishes(run, 'data');
        },
    },
    {
        name: 'the restart after status 14',
        device: ['--boot-status', '1', '--status-after-restart', '1', '--announces-bootloader'],
        async run(run) {
            await upload(run, 'small', false, 'Connected: Ready to upload firmware');
            await finishes(run, 'small');
            assert.match(run.received('summary.txt').toString(), /^restarts 1$/m);
        },
    },
    {
        name: 'an incompatible image',
        device: kQuenda,
        async run(run) {
            const {page} = run;
            await chooseFile(run, 'incompatible');
            await connect(run, false);
            await waitForLine(
                page,
                'uploadStatus',
                'This firmware is not compatible with the connected device.',
            );
            assert.notEqual(await currentStep(page), 3);
            assert.equal(await page.locator('#startUpload').isDisabled(), true);
            await run.stopDevice();
            assert.match(run.received('summary.txt').toString(), /^records 0$/m);
        },
    },
    {
        name: 'a file of neither kind',
        device: null,
        async run(run) {
            const {page} = run;
            await chooseFile(run, 'neither');
            await waitForLine(page, 'fileStatus', 'Error: This is not a valid firmware file.');
            assert.notEqual(await detail(page, 'fileDetail'), '');
            assert.equal(await currentStep(page), 1);
            assert.deepEqual(await enabledControls(page), kEnabledInStep[1]);
        },
    },
    {
        name: 'the port chooser dismissed',
        device: null,
        serial: {chooser: 'dismiss'},
        async run(run) {
            const {page} = run;
            await chooseFile(run, 'streamed');
            const before = [await line(page, 'connectionStatus'), await enabledControls(page)];
            await connect(run, false);
            await page.evaluate(() => new Promise((done) => setTimeout(done, 600)));
            assert.deepEqual(
                [await line(page, 'connectionStatus'), await enabledControls(page)], before);
            assert.equal(await currentStep(page), 2);
            assert.deepEqual((await readLog(run)).opens, []);
        },
    },
    {
        name: 'open() refused',
        device: kQuenda,
        serial: {refuseOpen: true},
        async run(run) {
            const {page} = run;
            await chooseFile(run, 'streamed');
            await connect(run, false);
            await waitForLine(page, 'connectionStatus', 'Error: Cannot open port.');
            const why = await detail(page, 'portDetail');
            assert.match(why, /another program/i);
            assert.match(why, /dialout/);
            assert.match(why, /snap connect chromium:raw-usb/);
            assert.equal(await currentStep(page), 2);
            assert.deepEqual(await enabledControls(page), kEnabledInStep[2]);
            // Beside the reason, and only there: the report, which tells it again.
            assert.deepEqual(await offeredReports(page), ['portReport']);
            // At phone width the reason and its button still fit, the button whole.
            await page.setViewportSize({width: 360, height: 740});
            const fits = await page.evaluate(() => {
                const button = document.getElementById('portReport').getBoundingClientRect();
                return [document.documentElement.scrollWidth <= 360, button.left >= 0,
                        button.right <= 360, button.width > 0];
            });
            assert.deepEqual(fits, [true, true, true, true]);
            const report = await saveReport(page, 'portReport');
            assert.match(report.text, /connection: Error: Cannot open port\.\n/);
            assert.ok(report.text.includes(why.split('\n')[0]), report.text);
        },
    },
    {
        name: 'the device unplugged mid-upload',
        device: [...kQuenda, '--hang-up-at-frame', '30'],
        async run(run) {
            const {page} = run;
            await upload(run, 'streamed', false, 'Connected: Ready to upload firmware');
            await waitInPage(
                page, () => !document.getElementById('portDetail').hidden, null, kLong);
            assert.notEqual(await line(page, 'uploadStatus'), kFinished);
            assert.notEqual(await currentStep(page), 4);
            assert.equal(await page.evaluate(() => dispatchBeforeUnload()), false);
        },
    },
    {
        name: 'the device silent mid-upload',
        device: [...kQuenda, '--silent-from-frame', '30'],
        async run(run) {
            const {page} = run;
            await upload(run, 'streamed', false, 'Connected: Ready to upload firmware');
            // The hint comes after 10 s without an answer; the upload goes on waiting.
            // (On a busy machine the line may be told slow before it, in the same place.)
            await waitInPage(
                page,
                () => document.getElementById('uploadDetail').textContent.startsWith(
                    'The device has not answered'),
                null, 30000);
            const hint =
                await page.evaluate(() => document.getElementById('uploadDetail').textContent);
            assert.match(hint, /^The device has not answered for 10 seconds\. /);
            assert.match(
                hint,
                /The last frame sent \(([0-9A-F]{2} )*[0-9A-F]{2}\) at \d+ baud is unanswered\. /);
            assert.notEqual(await line(page, 'uploadStatus'), kFinished);
            assert.equal(await currentStep(page), 3);
            // The upload still runs: leaving the page asks first. Disconnect leaves the
            // silent device, back to step 2, and the page may then be left freely.
            assert.equal(await page.evaluate(() => dispatchBeforeUnload()), true);
            assert.equal(await page.isDisabled('#disconnect'), false);
            await page.click('#disconnect');
            await waitInPage(
                page, () => document.getElementById('uploadDetail').hidden, null, kLong);
            assert.equal(await currentStep(page), 2);
            assert.equal(await page.evaluate(() => dispatchBeforeUnload()), false);
        },
    },
];

// The "Save report..." buttons the user sees and can press.
async function offeredReports(page) {
    const buttons = page.getByRole('button', {name: 'Save report...'});
    const offered = [];
    for (const button of await buttons.all()) {
        if (await button.isVisible() && await button.isEnabled()) {
            offered.push(await button.getAttribute('id'));
        }
    }
    return offered;
}

// What the test-only port saw (opens with their options), from the page.
async function readLog(run) {
    run.opens = await run.page.evaluate(() => window.__fakeSerialRecord.opens);
    return {opens: run.opens};
}

eachSource((source, open) => {
    for (const c of kCases) {
        test(c.name, {timeout: 3 * kLong, todo: c.todo}, async () => {
            const run = await open({device: c.device, serial: c.serial});
            try {
                await run.page.waitForSelector('html[data-ready=true]', {timeout: kLong});
                await run.page.evaluate(installBeforeUnloadProbe);
                await c.run(run);
                assert.deepEqual(run.log.consoleErrors, []);
            } finally {
                await run.close();
            }
        });
    }
});

// Whether the page would ask before being left: a cancelable beforeunload that
// the page's handler cancels.
function installBeforeUnloadProbe() {
    window.dispatchBeforeUnload = () => {
        const event = new Event('beforeunload', {cancelable: true});
        window.dispatchEvent(event);
        return event.defaultPrevented;
    };
}
