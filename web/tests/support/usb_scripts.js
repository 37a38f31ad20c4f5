// The page's USB scripts (and its Web Serial host) loaded into this process's own
// realm, in the order the page loads them, so that tests compare their objects
// and arrays with Node's own; and the line the host opens a port with.
'use strict';

const fs = require('fs');
const path = require('path');
const vm = require('vm');

// In the page's own order: the script tags of index.html, from the first USB
// script to the Web Serial host.
const kUsbScripts = (() => {
    const page = fs.readFileSync(path.join(__dirname, '../../index.html'), 'utf8');
    const sources = [...page.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
    const first = sources.findIndex((name) => name.startsWith('usb/'));
    const last = sources.indexOf('web_serial_host.js');
    if (first < 0 || last < first) {
        throw new Error('index.html does not load the USB scripts before web_serial_host.js');
    }
    return sources.slice(first, last + 1);
})();
// What the tests call.
const kExported = [
    'ftdiDivisorCode',
    'ftdiPayload',
    'ch34xSpeedRegisters',
    'usbSerialFamily',
    'usbIdsText',
    'UsbSerialPort',
    'UsbSerial',
    'WebSerialHost',
];

// The options of web_serial_host.js's open(), all but baudRate.
const k8N1 = {
    dataBits: 8,
    stopBits: 1,
    parity: 'none',
    flowControl: 'none',
    bufferSize: 8192
};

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
    kUsbScripts,
    k8N1
};
