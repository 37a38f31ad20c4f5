// The USB serial adapters of the browser tests, one chip of each family, with the
// descriptors and the answers to control reads that the chip has.
'use strict';

const {endpoint, usbInterface, vendorSerialInterfaces, cdcAcmInterfaces} = require('./fake_usb');

// The USB-serial chips' one vendor-class interface with a bulk pair.
const kVendorInterface = vendorSerialInterfaces(64);

const kUsbChips = {
    'ftdi': {
        family: 'ftdi',
        name: 'FT232R USB UART',
        vendorId: 0x0403,
        productId: 0x6001,
        bcdDevice: 0x0600,
        packetSize: 64,
        portInIndex: false,
        interfaces: kVendorInterface,
    },
    'pl2303': {
        family: 'pl2303',
        name: 'USB-Serial Controller (PL2303HX)',
        vendorId: 0x067b,
        productId: 0x2303,
        bcdDevice: 0x0300,
        packetSize: 64,
        interfaces: kVendorInterface,
    },
    'ch34x': {
        family: 'ch34x',
        name: 'USB Serial (CH340)',
        vendorId: 0x1a86,
        productId: 0x7523,
        bcdDevice: 0x0254,
        packetSize: 32,
        // The version read (0x5f): a CH340 of version 0x31.
        answers: [{request: 0x5f, data: [0x31, 0x00]}],
        interfaces: [usbInterface(
            0, 0xff, 1, [endpoint(2, 'in', 'bulk', 32), endpoint(2, 'out', 'bulk', 32)])],
    },
    'cp210x': {
        family: 'cp210x',
        name: 'CP2102 USB to UART Bridge Controller',
        vendorId: 0x10c4,
        productId: 0xea60,
        bcdDevice: 0x0100,
        packetSize: 64,
        interfaces: kVendorInterface,
    },
    'cdc-acm': {
        family: 'cdc-acm',
        name: 'USB CDC serial',
        vendorId: 0x1209,
        productId: 0x0001,
        bcdDevice: 0x0100,
        deviceClass: 0x02,
        packetSize: 64,
        interfaces: cdcAcmInterfaces(),
    },
    // A Silicon Labs device the page has no driver for: offered by the chooser (the
    // maker's id), named by its ids.
    'unknown': {
        family: null,
        name: 'USB device',
        vendorId: 0x10c4,
        productId: 0x8a2a,
        bcdDevice: 0x0100,
        packetSize: 64,
        interfaces: kVendorInterface,
    },
};

module.exports = {kUsbChips};
