// What the simulated device received, against the upload file's expectation, byte
// for byte, with no garbled byte or rejected frame on the line.
'use strict';

const assert = require('node:assert/strict');

async function checkContent(run, fixture) {
    await run.stopDevice();
    for (const file of ['records.txt', 'stream.bin', 'blocks.bin']) {
        assert.ok(run.expected(fixture, file).equals(run.received(file)), fixture + ': ' + file);
    }
    const summary = run.received('summary.txt').toString();
    assert.match(summary, /^garbled_bytes 0$/m);
    assert.match(summary, /^rejected_frames 0$/m);
}

module.exports = {checkContent};
