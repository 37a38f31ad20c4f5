// The web uploader's benchmarks (BENCHMARKS.md): how soon the page is ready, and a
// 256 KiB stream at 115200 to the paced simulated device, by the page and by the
// command line on the same device, with the tab's memory during the page's upload.
//   node web/tests/bench.js          (after scripts/package-web.sh)
'use strict';

const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launchBrowser} = require('./support/browser');
const {openPage} = require('./support/page_run');
const {startDevice, nativeBuild} = require('./support/device');
const {waitInPage} = require('./support/wait');

const kStreamBytes = 256 * 1024;
const kWait = 120000;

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
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}

async function pageUpload(browser, fixture) {
    const run = await openPage(browser, {source: 'hosted', device: ['--initial-baud', '115200']});
    const {page} = run;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await waitInPage(page, () => document.documentElement.dataset.ready === 'true', null, kWait);
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', {name: 'Open file...'}).click();
    await (await chooser).setFiles(fixture);
    await waitInPage(page, () => document.getElementById('fileStatus').value !== '', null, kWait);
    await page.locator('#fastSpeed').check();
    const started = Date.now();
    await page.getByRole('button', {name: 'Connect', exact: true}).click();
    await waitInPage(
        page, () => document.getElementById('connectionStatus').value.startsWith('Connected'), null,
        kWait);
    await page.getByRole('button', {name: 'Press to start uploading'}).click();
    let peakHeap = 0;
    let peakTotal = 0;
    for (;;) {
        const {metrics} = await cdp.send('Performance.getMetrics');
        const value = (name) => metrics.find((m) => m.name === name).value;
        peakHeap = Math.max(peakHeap, value('JSHeapUsedSize'));
        peakTotal = Math.max(peakTotal, value('JSHeapTotalSize'));
        const status = await page.locator('#uploadStatus').inputValue();
        if (status === 'Upload finished.') {
            break;
        }
        if (Date.now() - started > kWait) {
            throw new Error('the page\'s upload did not finish: ' + status);
        }
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
    const seconds = (Date.now() - started) / 1000;
    await run.stopDevice();
    const same = fs.readFileSync(path.join(run.record, 'stream.bin'))
                     .equals(
                         fs.readFileSync(fixture.replace(/\.bin$/, '.expected/stream.bin')),
                     );
    await run.close();
    return {seconds, peakHeap, peakTotal, same};
}

async function cliUpload(fixture) {
    const record = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-bench-cli-'));
    const device = await startDevice(['--initial-baud', '115200'], record);
    const started = Date.now();
    const result = spawnSync(
        path.join(nativeBuild, 'solvane-upload'),
        ['upload', '--port', device.path, '--baud', '115200', fixture]);
    const seconds = (Date.now() - started) / 1000;
    await device.stop();
    fs.rmSync(record, {recursive: true, force: true});
    if (result.status !== 0) {
        throw new Error('the command line\'s upload failed: ' + result.stdout + result.stderr);
    }
    return seconds;
}

async function main() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-bench-'));
    execFileSync(path.join(nativeBuild, 'tests/web_fixtures'), [folder, String(kStreamBytes)]);
    const fixture = path.join(folder, 'streamed.bin');
    const browser = await launchBrowser();
    try {
        const hostedReady = await readyTimes(browser, 'hosted', 5);
        const fileReady = await readyTimes(browser, 'file', 5);
        console.log(
            'page ready (median of 5, ms after navigation): hosted ' + hostedReady.toFixed(0) +
            ', single file ' + fileReady.toFixed(0));
        const cli = await cliUpload(fixture);
        const page = await pageUpload(browser, fixture);
        console.log(
            '256 KiB stream at 115200, connect to finish: command line ' + cli.toFixed(2) +
            ' s, page ' + page.seconds.toFixed(2) + ' s (page/command line ' +
            (page.seconds / cli).toFixed(3) + '); device content intact: ' + page.same);
        console.log(
            'tab\'s JavaScript heap during the upload: peak used ' +
            (page.peakHeap / 1048576).toFixed(1) + ' MiB, peak total ' +
            (page.peakTotal / 1048576).toFixed(1) + ' MiB');
    } finally {
        await browser.close();
        fs.rmSync(folder, {recursive: true, force: true});
    }
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
