// What a support report written after an upload to the simulated device must
// hold, whichever window wrote it: the program, the file by its name alone with
// its SHA-256, the port, the device's identity, the statuses with their times,
// the frames and the outcome. The desktop's tests check the same list in
// tests/support/report_sections.h.
'use strict';

const fs = require('node:fs');

function quoted(text) {
    return text.replace(/[.^$|()[\]{}*+?\\]/g, '\\$&');
}

// expected: {program, fileName, sha256, port, identity, ready, finished}.
// The sections missing or wrong, one line each; empty when the report holds them all.
function reportFaults(report, e) {
    const checks = [
        ['title', '^Solvane Uploader support report\n'],
        ['program', '\n  Program: +' + quoted(e.program) + ' [0-9]'],
        ['system', '\n  System: +[^\n]+\n'],
        ['file name', '\nFile\n  Name: +' + quoted(e.fileName) + '\n'],
        ['SHA-256', '\n  SHA-256: +' + quoted(e.sha256) + '\n'],
        ['port', '\nPort\n  Name: +' + quoted(e.port) + '\n'],
        ['device identity', '\nDevice\n  Identity: +' + quoted(e.identity) + ','],
        ["the device's report, with its time",
         '\n *\\+[0-9]+\\.[0-9]{3} s  the device\'s report, shown as "' + quoted(e.ready) +
             '": identity ' + quoted(e.identity) + ','],
        ['finished, with its time',
         '\n *\\+[0-9]+\\.[0-9]{3} s  upload: ' + quoted(e.finished) + '\n'],
        ['frames counted', '\nFrames \\([1-9][0-9]*;'],
        ['outcome', '\nOutcome\n  the last status shown: ' + quoted(e.finished) + '\n$'],
    ];
    const faults = checks.filter(([, pattern]) => !new RegExp(pattern).test(report))
                       .map(([section, pattern]) => section + ' (' + pattern + ')');
    // Frames both ways, after the count.
    const frames = report.indexOf('\nFrames (');
    for (const way of [' sent ', ' recv ']) {
        if (frames < 0 || report.indexOf(way, frames) < 0) {
            faults.push('frames:' + way);
        }
    }
    return faults;
}

// Clicks a "Save report..." button and reads the file the browser downloads.
async function saveReport(page, buttonId) {
    const download = page.waitForEvent('download');
    await page.click('#' + buttonId);
    const file = await download;
    return {name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8')};
}

module.exports = {reportFaults, saveReport};
