// The web uploader's benchmarks (BENCHMARKS.md): how soon the page is ready, and
// the line efficiency of two uploads (a 256 KiB stream at 115200 and a basic
// upload of 1023 records at 9600), each by the page and by the command line in
// turns in the same run, on the paced device of the native benchmarks, which
// times the line on its own clock; with the tab's memory during the page's stream.
// The page's serial port is relayed to the device over a local WebSocket: the
// relay's round trip and the page's own turnaround are measured beside, and the
// page's own turnaround again over WebUSB (Connect over USB, an FTDI adapter).
//   node web/tests/bench.js [RUNS]   (RUNS: 3; after scripts/package-web.sh and
//   scripts/bench.sh's build: build/bench/bench/solvane-line-device and
//   build/bench/solvane-upload)
'use strict';

const {execFileSync, spawn, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launchBrowser} = require('./support/browser');
const {openPage} = require('./support/page_run');
const {kUsbChips} = require('./support/usb_chips');
const {root, nativeBuild} = require('./support/device');
const {waitInPage} = require('./support/wait');

const benchBuild = process.env.SOLVANE_BENCH_BUILD || path.join(root, 'build/bench');
const kStreamBytes = 256 * 1024;
const kWait = 180000;
const kFinished = 'Upload finished.';

const kCases = [
    {
        label: '256 KiB stream at 115200',
        fixture: 'streamed',
        device: ['initial-baud=115200'],
        baud: 115200,
        memory: true,
    },
    {
        label: 'basic upload of 1023 records at 9600',
        fixture: 'long-basic',
        device: ['identification=0x00010007'],
        baud: 9600,
        memory: false,
    },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;

// The paced device; its stop resolves to the upload's figures on its clock.
function lineDevice(args, recordFolder) {
    const child = spawn(
        path.join(benchBuild, 'bench/solvane-line-device'), ['--record', recordFolder, ...args],
        {stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    let stopping = null;
    return new Promise((resolve, reject) => {
        const seePath = () => {
            const newline = out.indexOf('\n');
            if (newline < 0) {
                return;
            }
            child.stdout.off('data', seePath);
            resolve({
                path: out.slice(0, newline),
                stop() {
                    if (stopping === null) {
                        child.kill('SIGINT');
                        stopping = exited.then((code) => {
                            if (code !== 0) {
                                throw new Error(
                                    'the paced device ended with ' + code + ': ' + stderr);
                            }
                            return JSON.parse(out.split('\n')[1]);
                        });
                    }
                    return stopping;
                },
            });
        };
        child.stdout.on('data', seePath);
        exited.then(
            (code) => reject(new Error('the paced device ended (' + code + '): ' + stderr)));
    });
}

function holdsFixture(folder, fixture, received) {
    const expected = path.join(folder, fixture + '.expected');
    return ['records.txt', 'stream.bin'].every(
        (name) => received(name).equals(fs.readFileSync(path.join(expected, name))));
}

async function readyTimes(browser, source, runs) {
    const times = [];
    for (let i = 0; i < runs; ++i) {
        const run = await openPage(browser, {source, device: null});
        await waitInPage(
            run.page, () => document.documentElement.dataset.ready === 'true', null, kWait);
        times.push(await run.page.evaluate(
            () => performance.getEntriesByName('solvane-ready')[0].startTime));
        await run.close();
    }
    return median(times);
}

// overUsb: through Connect over USB, an FTDI adapter of the test-only navigator.usb
// (relayed by the test's bindings, slower than the socket: only the page's own
// turnaround is compared), instead of the test-only Web Serial port.
async function pageUpload(browser, folder, c, overUsb = false) {
    const run = await openPage(browser, {
        source: 'hosted',
        device: c.device,
        relay: overUsb ? 'bindings' : 'socket',
        startDevice: lineDevice,
        usb: overUsb ? {chip: kUsbChips.ftdi, withoutSerial: true} : null,
    });
    const {page} = run;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await waitInPage(page, () => document.documentElement.dataset.ready === 'true', null, kWait);
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', {name: 'Open file...'}).click();
    await (await chooser).setFiles(path.join(folder, c.fixture + '.bin'));
    await waitInPage(page, () => document.getElementById('fileStatus').value !== '', null, kWait);
    if (c.baud === 115200) {
        await page.locator('#fastSpeed').check();
    }
    await page.getByRole('button', {name: overUsb ? 'Connect over USB' : 'Connect', exact: true})
        .click();
    await waitInPage(
        page, () => document.getElementById('connectionStatus').value.startsWith('Connected'), null,
        kWait);
    await page.getByRole('button', {name: 'Press to start uploading'}).click();
    let peakHeap = 0;
    const started = Date.now();
    for (;;) {
        if (c.memory) {
            const {metrics} = await cdp.send('Performance.getMetrics');
            peakHeap = Math.max(peakHeap, metrics.find((m) => m.name === 'JSHeapUsedSize').value);
        }
        const status = await page.locator('#uploadStatus').inputValue();
        if (status === kFinished) {
            break;
        }
        if (Date.now() - started > kWait) {
            throw new Error('the page\'s upload did not finish: ' + status);
        }
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
    const own = await page.evaluate(
        (usb) => (usb ? window.__fakeUsbRecord : window.__fakeSerialRecord).turnaround.times,
        overUsb);
    const relayRoundTripMs =
        overUsb ? null : await page.evaluate(() => window.__fakeSerialRelayRoundTrip(1000));
    const line = await run.stopDevice();
    const intact = holdsFixture(folder, c.fixture, run.received);
    await run.close();
    return {
        line,
        intact,
        peakHeap,
        // Gaps of 100 ms and more are the engine's own waits (the pause after the
        // port opens, a device restarting) or the user's click, not its work.
        ownTurnaroundMs: {median: median(own), mean: mean(own.filter((t) => t < 100))},
        relayRoundTripMs
    };
}

async function cliUpload(folder, c) {
    const record = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-bench-cli-'));
    const device = await lineDevice(c.device, record);
    const result = spawnSync(path.join(benchBuild, 'solvane-upload'), [
        'upload', '--port', device.path, '--baud', String(c.baud),
        path.join(folder, c.fixture + '.bin')
    ]);
    // The last reply may still be on its way when the uploader has closed the port.
    await new Promise((resolve) => setTimeout(resolve, 100));
    const line = await device.stop();
    const intact =
        holdsFixture(folder, c.fixture, (name) => fs.readFileSync(path.join(record, name)));
    fs.rmSync(record, {recursive: true, force: true});
    if (result.status !== 0) {
        throw new Error('the command line\'s upload failed: ' + result.stdout + result.stderr);
    }
    return {line, intact};
}

const f3 = (value) => value.toFixed(3);
const f4 = (value) => value.toFixed(4);

async function main() {
    const runs = Number(process.argv[2] || 3);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-bench-'));
    execFileSync(path.join(nativeBuild, 'tests/web_fixtures'), [folder, String(kStreamBytes)]);
    const browser = await launchBrowser();
    try {
        const hostedReady = await readyTimes(browser, 'hosted', 5);
        const fileReady = await readyTimes(browser, 'file', 5);
        console.log(
            'page ready (median of 5, ms after navigation): hosted ' + hostedReady.toFixed(0) +
            ', single file ' + fileReady.toFixed(0));
        for (const c of kCases) {
            const cli = [];
            const page = [];
            const usb = [];
            // In turns, so that all meet the machine's same moments.
            for (let i = 0; i < runs; ++i) {
                cli.push(await cliUpload(folder, c));
                page.push(await pageUpload(browser, folder, c));
                usb.push(await pageUpload(browser, folder, c, true));
            }
            const efficiency = (list) => median(list.map((r) => r.line.efficiency));
            const turnaround = (list) => median(list.map((r) => r.line.turnaroundMs.mean));
            const intact = [...cli, ...page, ...usb].every((r) => r.intact && r.line.found);
            console.log(
                c.label + ' (median of ' + runs + ' runs each; every upload checked ' +
                'byte for byte on the device: ' + intact + ')');
            console.log(
                '  line efficiency: command line ' + f4(efficiency(cli)) + ' [' +
                cli.map((r) => f4(r.line.efficiency)).join(', ') + '], page ' +
                f4(efficiency(page)) + ' [' + page.map((r) => f4(r.line.efficiency)).join(', ') +
                ']; the page ' + (100 * (1 - efficiency(page) / efficiency(cli))).toFixed(2) +
                ' % below');
            console.log(
                '  turnaround on the device\'s clock, mean: command line ' + f3(turnaround(cli)) +
                ' ms, page ' + f3(turnaround(page)) + ' ms over ' + page[0].line.exchanges +
                ' exchanges; of the page\'s, its own (bytes in to its next write) median ' +
                f3(median(page.map((r) => r.ownTurnaroundMs.median))) +
                ' ms, mean (of those under 100 ms) ' +
                f3(median(page.map((r) => r.ownTurnaroundMs.mean))) +
                ' ms, and the relay\'s round trip ' +
                f3(median(page.map((r) => r.relayRoundTripMs))) + ' ms');
            console.log(
                '  the page\'s own turnaround over WebUSB (an FTDI adapter, packets held for ' +
                'its 1 ms latency timer) median ' +
                f3(median(usb.map((r) => r.ownTurnaroundMs.median))) +
                ' ms, mean (of those under 100 ms) ' +
                f3(median(usb.map((r) => r.ownTurnaroundMs.mean))) + ' ms; over Web Serial ' +
                f3(median(page.map((r) => r.ownTurnaroundMs.median))) + ' / ' +
                f3(median(page.map((r) => r.ownTurnaroundMs.mean))) + ' ms');
            if (c.memory) {
                console.log(
                    '  the tab\'s JavaScript heap during the stream: peak used ' +
                    (Math.max(...page.map((r) => r.peakHeap)) / 1048576).toFixed(1) + ' MiB');
            }
        }
    } finally {
        await browser.close();
        fs.rmSync(folder, {recursive: true, force: true});
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
