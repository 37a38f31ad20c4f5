// Each adapter family's driver against a recorded USBDevice: the control requests
// of its set-up and of each line speed the device uses (9600 and 115200), against
// the values the chips' documents give. Every open runs the set-up and the speed,
// so the second open is the speed change the engine makes.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {FakeUsbDevice, cdcAcmInterfaces, vendorSerialInterfaces} = require('./support/fake_usb');
const {k8N1, loadUsbScripts} = require('./support/usb_scripts');

const {UsbSerialPort} = loadUsbScripts();

const vendorOut =
    (request, value, index, data = []) => ['out', 'vendor', 'device', request, value, index, data];
const vendorIn = (request, value, length) => ['in', 'vendor', 'device', request, value, 0, length];
const interfaceOut =
    (request, value, index,
     data = []) => ['out', 'vendor', 'interface', request, value, index, data];
const classOut =
    (request, value, index,
     data = []) => ['out', 'class', 'interface', request, value, index, data];

// SET_LINE_CODING's block: the rate, little-endian, then 1 stop bit, no parity, 8 bits.
const kLineCoding9600 = [0x80, 0x25, 0x00, 0x00, 0, 0, 8];
const kLineCoding115200 = [0x00, 0xc2, 0x01, 0x00, 0, 0, 8];

const kPl2303HxOpening = [
    vendorIn(0x01, 0x8484, 1),
    vendorOut(0x01, 0x0404, 0),
    vendorIn(0x01, 0x8484, 1),
    vendorIn(0x01, 0x8383, 1),
    vendorIn(0x01, 0x8484, 1),
    vendorOut(0x01, 0x0404, 1),
    vendorIn(0x01, 0x8484, 1),
    vendorIn(0x01, 0x8383, 1),
    vendorOut(0x01, 0x0000, 1),
    vendorOut(0x01, 0x0001, 0),
];

// The PL2303s before the G series differ in register 2 only.
function pl2303Earlier(name, descriptors, register2) {
    return {
        name,
        device: {vendorId: 0x067b, productId: 0x2303, ...descriptors},
        // After the opening: register 2, both pipes reset (8, 9), no flow control
        // (register 0), then DTR and RTS on.
        setUp: kPl2303HxOpening.concat([
            vendorOut(0x01, 0x0002, register2),
            vendorOut(0x01, 0x0008, 0),
            vendorOut(0x01, 0x0009, 0),
            vendorOut(0x01, 0x0000, 0),
            classOut(0x22, 0x0003, 0),
        ]),
        at9600: [classOut(0x20, 0, 0, kLineCoding9600)],
        at115200: [classOut(0x20, 0, 0, kLineCoding115200)],
    };
}

const kFamilies = [
    {
        name: 'FTDI FT232R (one port, 3 MHz clock)',
        device: {vendorId: 0x0403, productId: 0x6001, bcdDevice: 0x0600},
        setUp: [
            vendorOut(0x00, 0x0000, 0),  // reset
            vendorOut(0x04, 0x0008, 0),  // 8 data bits, no parity, 1 stop bit
            vendorOut(0x02, 0x0000, 0),  // no flow control
            vendorOut(0x01, 0x0303, 0),  // DTR and RTS on
            vendorOut(0x09, 1, 0),       // latency timer 1 ms
        ],
        // AN232B-05: 312.5 and 26 of 3 MHz.
        at9600: [vendorOut(0x03, 0x4138, 0)],
        at115200: [vendorOut(0x03, 0x001a, 0)],
    },
    {
        name: 'FTDI FT2232H (port A, 12 MHz clock)',
        device: {
            vendorId: 0x0403,
            productId: 0x6010,
            bcdDevice: 0x0700,
            interfaces: vendorSerialInterfaces(512)
        },
        setUp: [
            vendorOut(0x00, 0x0000, 1),
            vendorOut(0x04, 0x0008, 1),
            vendorOut(0x02, 0x0000, 1),
            vendorOut(0x01, 0x0303, 1),
            vendorOut(0x09, 1, 1),
        ],
        // 1250 and 104.125 of 12 MHz; bit 17 (12 MHz) in the index's high byte, port A low.
        at9600: [vendorOut(0x03, 0x04e2, 0x0201)],
        at115200: [vendorOut(0x03, 0xc068, 0x0201)],
    },
    pl2303Earlier('Prolific PL2303HX', {bcdDevice: 0x0300}, 0x44),
    pl2303Earlier(
        'Prolific PL2303 of the first kind (communications device class)',
        {bcdDevice: 0x0300, deviceClass: 0x02}, 0x24),
    pl2303Earlier('Prolific PL2303H (before the HX: bcdDevice 0x0202)', {bcdDevice: 0x0202}, 0x24),
    {
        name: 'Prolific PL2303GT (HXN)',
        device: {
            vendorId: 0x067b,
            productId: 0x23c3,
            bcdDevice: 0x0100,
            answers: (setup) =>
                (setup.request === 0x81 && setup.value === 0x0a ? [0xe8] : undefined)
        },
        setUp: [
            vendorOut(0x80, 0x07, 0x03),         // reset both pipes
            vendorIn(0x81, 0x0a, 1),             // flow control register: 0xe8
            vendorOut(0x80, 0x0a, 0xe0 | 0x1c),  // its flow bits to "none", the rest kept
            classOut(0x22, 0x0003, 0),
        ],
        at9600: [classOut(0x20, 0, 0, kLineCoding9600)],
        at115200: [classOut(0x20, 0, 0, kLineCoding115200)],
    },
    {
        name: 'WCH CH340 (version 0x31)',
        device: {
            vendorId: 0x1a86,
            productId: 0x7523,
            bcdDevice: 0x0254,
            answers: (setup) => (setup.request === 0x5f ? [0x31, 0x00] : undefined)
        },
        setUp: [
            vendorIn(0x5f, 0, 2),        // version
            vendorOut(0xa1, 0, 0),       // serial init
            vendorOut(0xa4, 0xff9f, 0),  // DTR and RTS on (inverted)
        ],
        // Registers 0x12/0x13: prescaler 2, divisor 256 - 78; prescaler 3, 256 - 52;
        // bit 7 of the prescaler: no holding. Line control 0xc3: RX, TX, 8 bits.
        at9600: [vendorOut(0x9a, 0x1312, 0xb282), vendorOut(0x9a, 0x2518, 0x00c3)],
        at115200: [vendorOut(0x9a, 0x1312, 0xcc83), vendorOut(0x9a, 0x2518, 0x00c3)],
    },
    {
        name: 'WCH CH341 before version 0x30 (fixed 8N1, no line control register)',
        device: {
            vendorId: 0x1a86,
            productId: 0x5523,
            bcdDevice: 0x0304,
            answers: (setup) => (setup.request === 0x5f ? [0x27, 0x00] : undefined)
        },
        setUp: [vendorIn(0x5f, 0, 2), vendorOut(0xa1, 0, 0), vendorOut(0xa4, 0xff9f, 0)],
        at9600: [vendorOut(0x9a, 0x1312, 0xb282)],
        at115200: [vendorOut(0x9a, 0x1312, 0xcc83)],
    },
    {
        name: 'Silicon Labs CP2102',
        device: {vendorId: 0x10c4, productId: 0xea60, bcdDevice: 0x0100},
        setUp: [
            interfaceOut(0x00, 0x0001, 0),  // IFC_ENABLE
            interfaceOut(0x03, 0x0800, 0),  // SET_LINE_CTL: 8 bits, no parity, 1 stop bit
            interfaceOut(
                0x13, 0, 0, [1, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]),  // SET_FLOW
            interfaceOut(0x07, 0x0303, 0),  // SET_MHS: DTR and RTS on
        ],
        at9600: [interfaceOut(0x1e, 0, 0, [0x80, 0x25, 0x00, 0x00])],
        at115200: [interfaceOut(0x1e, 0, 0, [0x00, 0xc2, 0x01, 0x00])],
        closing: [interfaceOut(0x00, 0x0000, 0)],
    },
    {
        name: 'CDC-ACM (any vendor)',
        device: {vendorId: 0x1209, productId: 0x0001, interfaces: cdcAcmInterfaces()},
        setUp: [classOut(0x22, 0x0003, 0)],  // SET_CONTROL_LINE_STATE: DTR and RTS
        at9600: [classOut(0x20, 0, 0, kLineCoding9600)],
        at115200: [classOut(0x20, 0, 0, kLineCoding115200)],
    },
];

for (const family of kFamilies) {
    test(family.name + ': the set-up, 9600, then the change to 115200', async () => {
        const device = new FakeUsbDevice(family.device);
        const port = new UsbSerialPort(device);
        await port.open({...k8N1, baudRate: 9600});
        assert.deepEqual(device.takeRequests(), [...family.setUp, ...family.at9600]);
        await port.close();
        assert.deepEqual(device.takeRequests(), family.closing || []);
        await port.open({...k8N1, baudRate: 115200});
        assert.deepEqual(device.takeRequests(), [...family.setUp, ...family.at115200]);
        await port.close();
        assert.equal(device.opened, false);
    });
}

test('every interface the driver talks through is claimed, and released at close', async () => {
    const device =
        new FakeUsbDevice({vendorId: 0x1209, productId: 0x0001, interfaces: cdcAcmInterfaces()});
    const port = new UsbSerialPort(device);
    await port.open({...k8N1, baudRate: 9600});
    assert.deepEqual(device.configuration.interfaces.map((i) => i.claimed), [true, true]);
    await port.close();
    assert.deepEqual(device.configuration.interfaces.map((i) => i.claimed), [false, false]);
});

test('a chip that stalls a request of its set-up is not opened, and is closed again', async () => {
    const device = new FakeUsbDevice({vendorId: 0x10c4, productId: 0xea60});
    device.stallRequest = 0x13;
    const port = new UsbSerialPort(device);
    await assert.rejects(port.open({...k8N1, baudRate: 9600}), {name: 'NotSupportedError'});
    assert.equal(device.opened, false);
    assert.equal(port.readable, null);
});

// CH34x registers 0x12 (prescaler) and 0x13 (256 - divisor) for the rates of the
// chip's register table as WCH's driver programs them, and 921600, which only the
// 12 MHz clock (prescaler bit 2) reaches within 1 %.
const kCh34xRegisters = [
    [2400, 0x01, 0xd9],
    [4800, 0x02, 0x64],
    [9600, 0x02, 0xb2],
    [19200, 0x02, 0xd9],
    [38400, 0x03, 0x64],
    [115200, 0x03, 0xcc],
    [921600, 0x07, 0xf3],
];

test('CH34x prescaler and divisor registers for each rate', () => {
    const {ch34xSpeedRegisters} = loadUsbScripts();
    for (const [baud, prescaler, divisor] of kCh34xRegisters) {
        assert.deepEqual(ch34xSpeedRegisters(baud), {prescaler, divisor}, baud + ' baud');
    }
});

test('the family is told by the ids, CDC-ACM by its interfaces, anything else is unknown', () => {
    const {usbSerialFamily} = loadUsbScripts();
    const kIds = [
        [{vendorId: 0x0403, productId: 0x6015}, 'ftdi'],
        [{vendorId: 0x067b, productId: 0x23d3}, 'pl2303'],
        [{vendorId: 0x1a86, productId: 0x7523}, 'ch34x'],
        [{vendorId: 0x10c4, productId: 0xea70}, 'cp210x'],
        [{vendorId: 0x2e8a, productId: 0x000a, interfaces: cdcAcmInterfaces()}, 'cdc-acm'],
        [{vendorId: 0x2e8a, productId: 0x000a}, null],
        [{vendorId: 0x10c4, productId: 0x8a2a}, null],
    ];
    for (const [ids, family] of kIds) {
        assert.equal(usbSerialFamily(new FakeUsbDevice(ids)), family, JSON.stringify(ids));
    }
});
