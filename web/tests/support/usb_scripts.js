// The page's USB scripts (and its Web Serial host) loaded into this process's own
// realm, in the order the page loads them, so that tests compare their objects
// and arrays with Node's own.
'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');

const kUsbScripts = [
    'usb/usb_requests.js',
    'usb/usb_ftdi.js',
    'usb/usb_pl2303.js',
    'usb/usb_ch34x.js',
    'usb/usb_cp210x.js',
    'usb/usb_cdc_acm.js',
    'usb/usb_adapters.js',
    'usb/usb_serial_port.js',
    'usb/usb_serial.js',
    'web_serial_host.js',
];
const kExported = [
    'FtdiDriver',
    'ftdiChipOf',
    'ftdiDivisorCode',
    'ftdiPayload',
    'Pl2303Driver',
    'Ch34xDriver',
    'ch34xSpeedRegisters',
    'Cp210xDriver',
    'CdcAcmDriver',
    'usbSerialFamily',
    'usbSerialFilters',
    'usbIdsText',
    'UsbSerialPort',
    'UsbSerial',
    'WebSerialHost',
];

let loaded = null;

function loadUsbScripts() {
    if (loaded === null) {
        const source =
            kUsbScripts.map((name) => fs.readFileSync(path.join(__dirname, '../..', name), 'utf8'))
                .join('\n');
        loaded = vm.runInThisContext(source + '\n({' + kExported.join(', ') + '});', {
            filename: 'usb_scripts.js',
        });
    }
    return loaded;
}

module.exports = {
    loadUsbScripts,
    kUsbScripts
};
