// The maker's catalogue's cost on the hosted page: from the click on an entry to
// "Validated" for an image of about 1 MiB fetched from a server on loopback (the
// fetch, the size and SHA-256 check in the engine module, the examination), the
// median of RUNS page loads; and the page's size with the catalogue's scripts.
//   node web/tests/catalogue_bench.js [RUNS]   (after scripts/package-web.sh and
//   the native build's web_fixtures and solvane-upload)
'use strict';

const {execFileSync} = require('child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {launchBrowser} = require('./support/browser');
const {nativeBuild} = require('./support/device');
const {openPage, hostedFolder} = require('./support/page_run');
const {waitInPage} = require('./support/wait');

const kStreamBytes = 1023 * 1024;  // with the records, the image is 1 MiB and a little

async function main() {
    const runs = Number(process.argv[2] || 5);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-catalogue-bench-'));
    const site = path.join(work, 'site');
    fs.cpSync(hostedFolder, site, {recursive: true});
    execFileSync(path.join(nativeBuild, 'tests/web_fixtures'),
                 [path.join(work, 'fixtures'), String(kStreamBytes)]);
    fs.copyFileSync(path.join(work, 'fixtures', 'streamed.bin'), path.join(site, 'big.bin'));
    execFileSync(path.join(nativeBuild, 'solvane-upload'), ['catalogue', site]);
    const size = fs.statSync(path.join(site, 'big.bin')).size;
    const browser = await launchBrowser();
    const times = [];
    try {
        for (let i = 0; i < runs; ++i) {
            const run = await openPage(browser, {source: 'hosted', device: null, hostedFolder: site});
            try {
                const {page} = run;
                await waitInPage(page, () => document.querySelector('.catalogue-entry') !== null,
                                 null, 60000);
                const ms = await page.evaluate(() => new Promise((resolve) => {
                    const status = document.getElementById('fileStatus');
                    const start = performance.now();
                    const watch = setInterval(() => {
                        if (status.value.startsWith('Validated')) {
                            clearInterval(watch);
                            resolve(performance.now() - start);
                        }
                    }, 1);
                    document.querySelector('.catalogue-entry').click();
                }));
                times.push(ms);
            } finally {
                await run.close();
            }
        }
    } finally {
        await browser.close();
        fs.rmSync(work, {recursive: true, force: true});
    }
    times.sort((a, b) => a - b);
    const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
    const listed = fs.readdirSync(hostedFolder, {recursive: true})
                       .filter((f) => !fs.statSync(path.join(hostedFolder, f)).isDirectory());
    const total = listed.reduce((sum, f) => sum + gzipped(path.join(hostedFolder, f)), 0);
    const catalogueJs = ['catalogue_view.js', 'catalogue_fetch.js']
                            .reduce((sum, f) => sum + gzipped(path.join(hostedFolder, f)), 0);
    console.log('image: ' + size + ' bytes');
    console.log('entry chosen to "Validated", ms: median ' + times[Math.floor(times.length / 2)]
                    .toFixed(1) + ' (' + times.map((t) => t.toFixed(1)).join(', ') + ')');
    console.log('hosted folder gzipped: ' + (total / 1000).toFixed(1) + ' kB, of which the ' +
                'catalogue\'s scripts ' + (catalogueJs / 1000).toFixed(1) + ' kB, WebAssembly ' +
                (gzipped(path.join(hostedFolder, 'solvane_engine.wasm')) / 1000).toFixed(1) + ' kB');
    const single = path.resolve(hostedFolder, '../solvane-uploader.html');
    console.log('single file gzipped: ' + (gzipped(single) / 1000).toFixed(1) + ' kB (' +
                (fs.statSync(single).size / 1000).toFixed(1) + ' kB as it is)');
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
