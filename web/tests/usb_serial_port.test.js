// The page's Web Serial host, unchanged, driving a USB adapter through UsbSerial
// and UsbSerialPort: the chooser's filters, bytes both ways, a speed change that
// reprograms the chip, and what the user meets (an unknown adapter named by its
// ids, the interface held elsewhere, the chooser dismissed, the adapter failing or
// unplugged).
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {FakeUsb, FakeUsbDevice} = require('./support/fake_usb');
const {loadUsbScripts} = require('./support/usb_scripts');

const {UsbSerial, UsbSerialPort, WebSerialHost, usbIdsText} = loadUsbScripts();

const kCp2102 = {
    vendorId: 0x10c4,
    productId: 0xea60
};
const kSetBaudRate = 0x1e;

function settle() { return new Promise((resolve) => setTimeout(resolve, 5)); }

function setUp(ids = kCp2102) {
    const usb = new FakeUsb();
    const serial = new UsbSerial(usb);
    const events = {received: [], lost: []};
    const host = new WebSerialHost(serial, {
        received: (bytes) => events.received.push(...bytes),
        lost: (reason) => events.lost.push(reason),
    });
    const device = new FakeUsbDevice(ids);
    usb.next = device;
    return {usb, host, device, events};
}

// The line speeds the device was set to, in order (CP210x SET_BAUDRATE).
function speedsSet(device) {
    return device.takeRequests()
        .filter((r) => r[3] === kSetBaudRate)
        .map((r) => r[6][0] | (r[6][1] << 8) | (r[6][2] << 16));
}

test(
    'the chooser offers the four chips makers\' devices and the communications class', async () => {
        const {usb, host} = setUp();
        assert.equal(await host.choosePort(), true);
        const offered = usb.filters.map(
            (f) => (f.vendorId !== undefined ? f.vendorId : 'class ' + f.classCode));
        assert.deepEqual(offered, [0x0403, 0x067b, 0x1a86, 0x10c4, 'class 2']);
    });

test('the host opens, reads, writes and changes speed as over Web Serial', async () => {
    const {host, device, events} = setUp();
    await host.choosePort();
    assert.deepEqual(
        host.chosenPortInfo(),
        {usbVendorId: 0x10c4, usbProductId: 0xea60, adapterFamily: 'cp210x'});
    assert.deepEqual(await host.openPort(9600), {ok: true, failure: '', error: ''});
    assert.deepEqual(speedsSet(device), [9600]);
    device.deliver([0x55, 0x01]);
    assert.equal(await host.write(new Uint8Array([0xaa, 0x02, 0x0f, 0x01])), true);
    assert.equal(await host.setSpeed(115200), true);
    // The chip was set up again and programmed for the new speed.
    assert.deepEqual(speedsSet(device), [115200]);
    assert.equal(device.closes, 1);
    device.deliver([0x03]);
    await settle();
    assert.deepEqual(events.received, [0x55, 0x01, 0x03]);
    assert.deepEqual(device.written, [0xaa, 0x02, 0x0f, 0x01]);
    await host.close();
    assert.equal(device.opened, false);
    assert.deepEqual(events.lost, []);
});

test('an adapter of a family without a driver is named by its ids and left alone', async () => {
    const {host, device} = setUp({vendorId: 0x0403, productId: 0x6042});
    await host.choosePort();
    const info = host.chosenPortInfo();
    assert.equal(info.adapterFamily, null);
    assert.equal(usbIdsText(info.usbVendorId, info.usbProductId), '0403:6042');
    const result = await host.openPort(9600);
    assert.deepEqual([result.ok, result.failure], [false, 'other']);
    assert.match(result.error, /0403:6042/);
    assert.equal(device.opened, false);
    assert.deepEqual(device.takeRequests(), []);
});

// What the browser refuses: [case, the call, its DOMException, what the host tells].
const kRefusals = [
    [
        'the interface held by Android\'s driver or another tab', 'claimInterface', 'NetworkError',
        'Unable to claim interface.', 'in-use'
    ],
    ['access refused', 'open', 'SecurityError', 'Access denied.', 'permission-denied'],
    [
        'the device gone before the open', 'open', 'NotFoundError', 'The device was disconnected.',
        'not-found'
    ],
];
for (const [name, call, errorName, error, failure] of kRefusals) {
    test(name + ' is told as ' + failure, async () => {
        const {host, device} = setUp();
        device.refuse(call, errorName, error);
        await host.choosePort();
        assert.deepEqual(await host.openPort(9600), {ok: false, failure, error});
        assert.equal(device.opened, false, 'the device is left closed for the next try');
    });
}

test('a dismissed chooser chooses nothing', async () => {
    const {usb, host} = setUp();
    usb.next = null;
    assert.equal(await host.choosePort(), false);
    assert.equal(host.chosenPortInfo(), null);
});

const kFailures = [
    ['a failed transfer in', (device) => device.failIn()],
    ['a stalled transfer in', (device) => device.stallIn()],
    [
        'a failed transfer out',
        async (device, host) => {
            device.failOut = true;
            assert.equal(await host.write(new Uint8Array([1])), false);
        }
    ],
];
for (const [name, fail] of kFailures) {
    test(name + ' is the port going away, once', async () => {
        const {host, device, events} = setUp();
        await host.choosePort();
        await host.openPort(9600);
        await fail(device, host);
        await settle();
        assert.equal(events.lost.length, 1);
        assert.equal(device.opened, false);
        assert.equal(await host.write(new Uint8Array([2])), false);
    });
}

test('unplugged mid-transfer: lost once; plugged in again, the new device is opened', async () => {
    const {usb, host, device, events} = setUp();
    await host.choosePort();
    await host.openPort(115200);
    usb.unplug(device);
    await settle();
    assert.deepEqual(events.lost, ['the device was disconnected']);
    const again = new FakeUsbDevice(kCp2102);
    usb.plug(again);
    assert.equal((await host.openPort(9600)).ok, true);
    assert.equal(again.opened, true);
    again.deliver([0x42]);
    await settle();
    assert.deepEqual(events.received, [0x42]);
    await host.close();
});

// What the adapters here carry: 8N1 without flow control.
const kLineOptions = [
    [{baudRate: 9600, dataBits: 7}, 'NotSupportedError'],
    [{baudRate: 9600, parity: 'even'}, 'NotSupportedError'],
    [{baudRate: 9600, flowControl: 'hardware'}, 'NotSupportedError'],
    [{baudRate: 0}, 'TypeError'],
];
for (const [options, name] of kLineOptions) {
    test('open(' + JSON.stringify(options) + ') is refused with ' + name, async () => {
        const device = new FakeUsbDevice(kCp2102);
        const port = new UsbSerialPort(device);
        await assert.rejects(port.open(options), {name});
        assert.equal(device.opened, false);
    });
}

test('a port open once refuses a second open, as Web Serial does', async () => {
    const port = new UsbSerialPort(new FakeUsbDevice(kCp2102));
    await port.open({baudRate: 9600});
    await assert.rejects(port.open({baudRate: 9600}), {name: 'InvalidStateError'});
    await port.close();
});
