// Every family's speed requests, read back as the chip reads them: at each common
// rate the chip runs within 1 % of the rate asked for (a UART is heard up to about
// 3 %), so that a divisor the chip reads otherwise than the driver meant fails here.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {FakeUsbDevice, cdcAcmInterfaces} = require('./support/fake_usb');
const {chipLineRate} = require('./support/usb_chip_line');
const {loadUsbScripts} = require('./support/usb_scripts');

const {UsbSerialPort} = loadUsbScripts();

const kRates = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600];

// [adapter, family, descriptors, whether the chip takes its port in the index]
const kAdapters = [
    ['FT8U232AM', 'ftdi', {vendorId: 0x0403, productId: 0x6001, bcdDevice: 0x0200}, false],
    ['FT232BM', 'ftdi', {vendorId: 0x0403, productId: 0x6001, bcdDevice: 0x0400}, false],
    ['FT2232C', 'ftdi', {vendorId: 0x0403, productId: 0x6010, bcdDevice: 0x0500}, true],
    ['FT232R', 'ftdi', {vendorId: 0x0403, productId: 0x6001, bcdDevice: 0x0600}, false],
    ['FT2232H', 'ftdi', {vendorId: 0x0403, productId: 0x6010, bcdDevice: 0x0700}, true],
    ['FT4232H', 'ftdi', {vendorId: 0x0403, productId: 0x6011, bcdDevice: 0x0800}, true],
    ['FT232H', 'ftdi', {vendorId: 0x0403, productId: 0x6014, bcdDevice: 0x0900}, true],
    ['FT230X', 'ftdi', {vendorId: 0x0403, productId: 0x6015, bcdDevice: 0x1000}, true],
    [
        'CH340', 'ch34x', {
            vendorId: 0x1a86,
            productId: 0x7523,
            answers: (setup) => (setup.request === 0x5f ? [0x31, 0] : undefined)
        },
        false
    ],
    ['PL2303HX', 'pl2303', {vendorId: 0x067b, productId: 0x2303, bcdDevice: 0x0300}, false],
    ['PL2303GS', 'pl2303', {vendorId: 0x067b, productId: 0x23f3}, false],
    ['CP2102', 'cp210x', {vendorId: 0x10c4, productId: 0xea60}, false],
    [
        'CDC-ACM', 'cdc-acm', {vendorId: 0x1209, productId: 0x0001, interfaces: cdcAcmInterfaces()},
        false
    ],
];

for (const [name, family, descriptors, portInIndex] of kAdapters) {
    test(name + ' runs within 1 % of every common rate', async () => {
        const device = new FakeUsbDevice(descriptors);
        const port = new UsbSerialPort(device);
        for (const rate of kRates) {
            await port.open({baudRate: rate});
            const runs = chipLineRate(family, device.takeRequests(), {portInIndex});
            assert.ok(
                Math.abs(runs - rate) / rate < 0.01, rate + ' baud: the chip runs at ' + runs);
            await port.close();
        }
    });
}
