// Waits for a condition in the page by asking it again and again. (Playwright's
// waitForFunction compiles text, which the page's policy rightly forbids.)
'use strict';

async function waitInPage(page, predicate, arg, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        if (await page.evaluate(predicate, arg)) {
            return;
        }
        if (Date.now() > deadline) {
            const shown = await page.evaluate(
                () => ['fileStatus', 'connectionStatus', 'uploadStatus', 'portDetail'].map((id) => {
                    const e = document.getElementById(id);
                    return e ? id + '=' + (e.value !== undefined ? e.value : e.innerText) :
                               id + ' absent';
                }),
            );
            throw new Error(
                'timed out waiting for ' + (what || predicate.toString()) + '; ' +
                shown.join(', '));
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// Waits until the page's text line `id` (an input) reads `text`: by default for as
// long as the slowest upload may take and more, so that a fault ends the wait.
async function waitForLine(page, id, text, timeoutMs = 90000) {
    await waitInPage(
        page, ([lineId, expected]) => document.getElementById(lineId).value === expected,
        [id, text], timeoutMs, id + ' "' + text + '"');
}

module.exports = {
    waitInPage,
    waitForLine
};
