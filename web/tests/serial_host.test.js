// The page's Web Serial host on its own, under Node, with ports that record what
// is done to them: which port object it opens after the device went away, the
// options of every open, the one reader per open, and what a failed open means.
'use strict';

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const {test} = require('node:test');

function loadHost() {
    const context =
        vm.createContext({EventTarget, Event, DOMException, Promise, String, Uint8Array, console});
    vm.runInContext(
        fs.readFileSync(path.join(__dirname, '../web_serial_host.js'), 'utf8') +
            '\nthis.WebSerialHost = WebSerialHost;',
        context);
    return context.WebSerialHost;
}

class RecordingPort {
    constructor(ids, log, refusal) {
        this.ids = ids;
        this.log = log;
        this.refusal = refusal;
        this.readable = null;
        this.writable = null;
        this.readers = 0;
        this.written = [];
    }
    getInfo() { return this.ids; }
    async open(options) {
        if (this.refusal) {
            throw new DOMException('Failed to open serial port.', this.refusal);
        }
        this.log.push(['open', this, options]);
        this.readers = 0;  // readers of this open
        this.readable = new ReadableStream({start: (c) => (this.controller = c)});
        const written = this.written;
        this.writable = new WritableStream({write: (chunk) => written.push(...chunk)});
        const getReader = this.readable.getReader.bind(this.readable);
        this.readable.getReader = () => {
            this.readers += 1;
            return getReader();
        };
    }
    async close() {
        if (this.readable.locked || this.writable.locked) {
            throw new TypeError('Cannot cancel a locked stream');
        }
        this.log.push(['close', this]);
        this.readable = null;
        this.writable = null;
    }
}

class RecordingSerial extends EventTarget {
    constructor() {
        super();
        this.granted = [];
        this.next = null;
    }
    async requestPort() { return this.next; }
    async getPorts() { return this.granted; }
    unplug(port) {
        const event = new Event('disconnect');
        Object.defineProperty(event, 'target', {get: () => port});
        this.dispatchEvent(event);
    }
}

const kIds = {
    usbVendorId: 0x0403,
    usbProductId: 0x6015
};

function setUp() {
    const WebSerialHost = loadHost();
    const serial = new RecordingSerial();
    const events = {received: [], lost: []};
    const host = new WebSerialHost(serial, {
        received: (bytes) => events.received.push(...bytes),
        lost: (reason) => events.lost.push(reason),
    });
    return {host, serial, events, log: []};
}

test('every open is 8N1 without flow control and with a buffer of at least 8192', async () => {
    const {host, serial, log} = setUp();
    serial.next = new RecordingPort(kIds, log);
    assert.equal(await host.choosePort(), true);
    assert.equal((await host.openPort(115200)).ok, true);
    const options = log[0][2];
    assert.deepEqual(
        [options.baudRate, options.dataBits, options.stopBits, options.parity, options.flowControl],
        [115200, 8, 1, 'none', 'none'],
    );
    assert.ok(options.bufferSize >= 8192);
});

test('a speed change closes and opens again, with one reader for each open', async () => {
    const {host, serial, log, events} = setUp();
    const port = new RecordingPort(kIds, log);
    serial.next = port;
    await host.choosePort();
    await host.openPort(9600);
    port.controller.enqueue(new Uint8Array([1, 2]));
    assert.equal(await host.write(new Uint8Array([0x11, 0x13])), true);
    assert.equal(await host.setSpeed(115200), true);
    assert.deepEqual(
        log.map(([what, , o]) => what + (o ? o.baudRate : '')),
        ['open9600', 'close', 'open115200']);
    assert.equal(port.readers, 1, 'the reader of the second open is its own');
    // What was written left before the port closed for the new speed.
    assert.deepEqual(port.written, [0x11, 0x13]);
    port.controller.enqueue(new Uint8Array([3]));
    await new Promise((resolve) => setTimeout(resolve, 10));
    assert.deepEqual(events.received, [1, 2, 3]);
    await host.close();
    assert.equal(log.at(-1)[0], 'close');
});

// After a restart the device may come back as another port object.
const kAfterUnplug = [
    {name: 'the same device again in getPorts()', granted: 'new', opens: 'new'},
    {name: 'nothing in getPorts() (a page from file://)', granted: 'none', opens: 'old'},
    {name: 'only another device in getPorts()', granted: 'other', opens: null},
];
for (const c of kAfterUnplug) {
    test('after the device went away, with ' + c.name, async () => {
        const {host, serial, log, events} = setUp();
        const old = new RecordingPort(kIds, log);
        serial.next = old;
        await host.choosePort();
        await host.openPort(9600);
        serial.unplug(old);
        assert.equal(events.lost.length, 1);
        const again = new RecordingPort(kIds, log);
        const other = new RecordingPort({usbVendorId: 0x10c4, usbProductId: 0xea60}, log);
        serial.granted = {new: [old, again], none: [], other: [other]}[c.granted];
        const result = await host.openPort(9600);
        const opened = log.filter(([what]) => what === 'open').map(([, port]) => port);
        if (c.opens === null) {
            assert.deepEqual([result.ok, result.failure], [false, 'not-found']);
            assert.equal(opened.length, 1);
        } else {
            assert.equal(result.ok, true);
            assert.equal(opened[1], c.opens === 'new' ? again : old);
        }
    });
}

const kRefusals = [
    ['NetworkError', 'in-use'],
    ['InvalidStateError', 'in-use'],
    ['NotFoundError', 'not-found'],
    ['SecurityError', 'permission-denied'],
    ['AbortError', 'other'],
];
for (const [name, failure] of kRefusals) {
    test('an open refused with ' + name + ' is told as ' + failure, async () => {
        const {host, serial, log} = setUp();
        serial.next = new RecordingPort(kIds, log, name);
        await host.choosePort();
        const result = await host.openPort(9600);
        assert.deepEqual(
            [result.ok, result.failure, result.error],
            [false, failure, 'Failed to open serial port.']);
    });
}

test('a failed read is the port going away, once', async () => {
    const {host, serial, log, events} = setUp();
    const port = new RecordingPort(kIds, log);
    serial.next = port;
    await host.choosePort();
    await host.openPort(9600);
    port.controller.error(new DOMException('The device has been lost.', 'NetworkError'));
    await new Promise((resolve) => setTimeout(resolve, 10));
    serial.unplug(port);
    assert.equal(events.lost.length, 1);
    assert.equal(await host.write(new Uint8Array([1])), false);
});
