// FTDI's line speed and its received packets: the divisor codes of AN232B-05 and
// AN_120 for each chip type, and the two status bytes that open every packet.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {FakeUsbDevice, vendorSerialInterfaces} = require('./support/fake_usb');
const {k8N1, loadUsbScripts} = require('./support/usb_scripts');

const {UsbSerialPort, ftdiDivisorCode, ftdiPayload} = loadUsbScripts();

const kFt232R = {
    name: 'FT232R',
    fractions: 'eighths'
};

// AN232B-05's standard values (3 MHz / divisor), and its example of 53.625, whose
// fraction needs bit 16.
const kStandardDivisors = [
    [300, 0x2710],
    [600, 0x1388],
    [1200, 0x09c4],
    [2400, 0x04e2],
    [4800, 0x0271],
    [9600, 0x4138],
    [19200, 0x809c],
    [38400, 0xc04e],
    [115200, 0x001a],
    [230400, 0x000d],
    [460800, 0x4006],
    [921600, 0x8003],
    [55944, 0x14035],
    // Divisors 0 and 1 are the special cases 3 MHz and 2 MHz.
    [3000000, 0x0000],
    [2000000, 0x0001],
];

test('the divisor codes of the 3 MHz chips are those of AN232B-05', () => {
    for (const [baud, code] of kStandardDivisors) {
        assert.equal(ftdiDivisorCode(kFt232R, baud), code, baud + ' baud');
    }
});

// [chip, bcdDevice, product, serial number, baud, value, index] of SET_BAUD_RATE.
// 55944 baud is 53.625 of 3 MHz (fraction code 5: bit 16 set) and 214.5 of 12 MHz.
const kChipSpeeds = [
    [
        'FT8U232AM: no 5/8, the nearest of its four fractions', 0x0200, 0x6001, 'A1', 55944, 0x4035,
        0x0000
    ],
    ['FT8U232AM', 0x0200, 0x6001, 'A1', 9600, 0x4138, 0x0000],
    ['FT232BM reporting 0x0200 without a serial number', 0x0200, 0x6001, '', 55944, 0x4035, 0x0001],
    ['FT232BM', 0x0400, 0x6001, 'A1', 55944, 0x4035, 0x0001],
    ['FT232R', 0x0600, 0x6001, 'A1', 55944, 0x4035, 0x0001],
    ['FT2232C port A', 0x0500, 0x6010, 'A1', 55944, 0x4035, 0x0101],
    ['FT2232C port A', 0x0500, 0x6010, 'A1', 115200, 0x001a, 0x0001],
    ['FT-X', 0x1000, 0x6015, 'A1', 55944, 0x4035, 0x0100],
    ['FT-X', 0x1000, 0x6015, 'A1', 9600, 0x4138, 0x0000],
    ['FT232H: 12 MHz', 0x0900, 0x6014, 'A1', 55944, 0x40d6, 0x0200],
    ['FT232H: 12 MHz', 0x0900, 0x6014, 'A1', 9600, 0x04e2, 0x0200],
    ['FT4232H port A: 12 MHz', 0x0800, 0x6011, 'A1', 115200, 0xc068, 0x0201],
    [
        'FT4232H port A: 300 baud is below 12 MHz / 16383, so 3 MHz', 0x0800, 0x6011, 'A1', 300,
        0x2710, 0x0001
    ],
];

for (const [name, bcdDevice, productId, serialNumber, baud, value, index] of kChipSpeeds) {
    test('SET_BAUD_RATE of the ' + name + ' at ' + baud, async () => {
        const device = new FakeUsbDevice({vendorId: 0x0403, productId, bcdDevice, serialNumber});
        const port = new UsbSerialPort(device);
        await port.open({...k8N1, baudRate: baud});
        const requests = device.takeRequests();
        const speed = requests.filter((r) => r[3] === 0x03);
        assert.deepEqual(speed, [['out', 'vendor', 'device', 0x03, value, index, []]]);
        // The FT8U232AM has no latency timer; every later chip is set to 1 ms.
        const latency = requests.filter((r) => r[3] === 0x09).map((r) => r[4]);
        assert.deepEqual(latency, name.startsWith('FT8U232AM') ? [] : [1]);
        await port.close();
    });
}

// A transfer as the chip sends it: packets of packetSize (the last may be short),
// each opening with the modem status and line status bytes.
function chipTransfer(dataLengths) {
    const bytes = [];
    const data = [];
    let next = 0x30;
    for (const length of dataLengths) {
        bytes.push(0x01, 0x60);
        for (let i = 0; i < length; ++i) {
            bytes.push(next);
            data.push(next);
            next = (next + 7) & 0xff;
        }
    }
    return {bytes, data};
}

// [packet size, the data lengths of the transfer's packets]
const kTransfers = [
    [64, []],                           // an empty transfer
    [64, [0]],                          // status only, as the chip sends at every latency period
    [64, [1]], [64, [61]], [64, [62]],  // one full packet
    [64, [62, 0]],                      // a full packet, then status only
    [64, [62, 1]], [64, [62, 62]], [64, [62, 62, 62, 17]], [512, [0]],
    [512, [510, 510, 3]],  // the high-speed chips' packets
];

test('the status bytes of every packet are taken out, whatever the packet sizes', () => {
    for (const [packetSize, lengths] of kTransfers) {
        const {bytes, data} = chipTransfer(lengths);
        const payload = ftdiPayload(new Uint8Array(bytes), packetSize);
        assert.deepEqual(Array.from(payload), data, packetSize + ': ' + lengths.join(', '));
    }
});

test(
    'through the port, status-only packets give nothing to read and data comes whole', async () => {
        const device = new FakeUsbDevice({
            vendorId: 0x0403,
            productId: 0x6010,
            bcdDevice: 0x0700,
            interfaces: vendorSerialInterfaces(512)
        });
        const port = new UsbSerialPort(device);
        await port.open({...k8N1, baudRate: 115200});
        assert.equal(device.lastInLength % 512, 0, 'a transfer asks for whole packets');
        const reader = port.readable.getReader();
        const first = chipTransfer([510, 4]);
        device.deliver(chipTransfer([0]).bytes);
        device.deliver([]);
        device.deliver(first.bytes);
        device.deliver(chipTransfer([0]).bytes);
        const second = chipTransfer([2]);
        device.deliver(second.bytes);
        const reads =
            [(await reader.read()).value, (await reader.read()).value].map((v) => Array.from(v));
        assert.deepEqual(reads, [first.data, second.data]);
        reader.releaseLock();
        await port.close();
    });
