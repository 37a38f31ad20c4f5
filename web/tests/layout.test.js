// The page on phones, tablets and desktops: no sideways scrolling, nothing cut off at
// the right edge, and every control at least a finger high, measured in the page.
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {launchBrowser} = require('./support/browser');
const {openPage} = require('./support/page_run');
const {waitInPage} = require('./support/wait');

const kFinger = 48;
const kScreens = [
    {width: 360, height: 740, touch: true},   // a small phone, portrait
    {width: 390, height: 844, touch: true},   // a phone, portrait
    {width: 740, height: 360, touch: true},   // a small phone, landscape
    {width: 820, height: 1180, touch: true},  // a tablet, portrait
    {width: 1280, height: 800, touch: false}, // a desktop window
];

// What the page shows at this moment that a finger cannot use or the eye cannot
// see: overflow beyond the screen's width, controls lower than a finger, text cut
// off at the right.
function layoutFaults(finger) {
    const faults = [];
    const width = window.innerWidth;
    if (document.documentElement.scrollWidth > width) {
        faults.push('page ' + document.documentElement.scrollWidth + ' px wide in ' + width);
    }
    const shown = (e) =>
        e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const name = (e) => e.id || e.textContent.trim().slice(0, 20) || e.tagName;
    for (const control of document.querySelectorAll('button, input, select')) {
        if (!shown(control)) {
            continue;
        }
        // A check box is tapped through its label, which holds it.
        const target = control.type === 'checkbox' && control.closest('label') ?
            control.closest('label') : control;
        const box = target.getBoundingClientRect();
        if (box.height < finger) {
            faults.push(name(control) + ' ' + box.height.toFixed(1) + ' px high');
        }
    }
    for (const e of document.querySelectorAll('main *, dialog[open] *')) {
        if (shown(e) && e.getBoundingClientRect().right > width + 0.5) {
            faults.push(name(e) + ' cut off at ' + e.getBoundingClientRect().right.toFixed(0));
        }
    }
    return faults;
}

let browser;
before(async () => {
    browser = await launchBrowser();
});
after(async () => {
    await browser.close();
});

for (const screen of kScreens) {
    const size = screen.width + ' x ' + screen.height;
    test('at ' + size + ' the window and its About box fit and take a finger', async () => {
        const run = await openPage(browser, {source: 'hosted', device: null, screen});
        try {
            const {page} = run;
            await page.waitForSelector('html[data-ready=true]', {timeout: 30000});
            // The longest explanation the window shows, wrapped in step 2.
            const chooser = page.waitForEvent('filechooser');
            await page.getByRole('button', {name: 'Open file...'}).click();
            await (await chooser).setFiles(run.fixture('basic'));
            await waitInPage(
                page, () => !document.getElementById('connect').disabled, null, 30000);
            assert.deepEqual(await page.evaluate(layoutFaults, kFinger), []);
            const headings = await page.locator('h2').evaluateAll(
                (all) => all.map((h) => parseFloat(getComputedStyle(h).fontSize)));
            assert.ok(headings.every((px) => px >= 15), 'steps readable: ' + headings);
            await page.getByRole('button', {name: 'About...'}).click();
            assert.deepEqual(await page.evaluate(layoutFaults, kFinger), []);
        } finally {
            await run.close();
        }
    });
}

test('the page for browsers without serial ports fits a small phone', async () => {
    const screen = kScreens[0];
    const serial = {withoutSerial: true, withoutUsb: true};
    const run = await openPage(browser, {source: 'hosted', device: null, screen, serial});
    try {
        await waitInPage(run.page, () => !document.getElementById('noSerial').hidden, null, 30000);
        assert.deepEqual(await run.page.evaluate(layoutFaults, kFinger), []);
    } finally {
        await run.close();
    }
});
