// What the adapters' drivers share: control requests that fail when the chip does
// not take them, vendor requests to the device, CDC's line coding and control line
// requests (PL2303 takes the same two), the bulk endpoints of an interface, and
// bcdDevice.
'use strict';

// A request the chip stalls, or a transfer that fails, ends the set-up: a chip
// that does not take its family's requests cannot carry the line.
async function usbRequestOut(device, setup, data) {
    const result = await device.controlTransferOut(setup, data);
    if (result.status !== 'ok') {
        throw new Error(usbRequestName(setup) + ' answered ' + result.status);
    }
}

async function usbRequestIn(device, setup, length) {
    const result = await device.controlTransferIn(setup, length);
    if (result.status !== 'ok' || !result.data || result.data.byteLength < length) {
        throw new Error(usbRequestName(setup) + ' answered ' + result.status);
    }
    return usbBytesOf(result.data);
}

// The bytes a transfer's DataView shows, without a copy.
function usbBytesOf(view) { return new Uint8Array(view.buffer, view.byteOffset, view.byteLength); }

// FTDI, PL2303 and CH34x take their vendor requests at the device, not an interface.
function usbVendorOut(device, request, value, index) {
    return usbRequestOut(
        device, {requestType: 'vendor', recipient: 'device', request, value, index});
}

function usbVendorIn(device, request, value, index, length) {
    return usbRequestIn(
        device, {requestType: 'vendor', recipient: 'device', request, value, index}, length);
}

function usbRequestName(setup) {
    return setup.requestType + ' request 0x' + setup.request.toString(16) + ' (value 0x' +
        setup.value.toString(16) + ', index 0x' + setup.index.toString(16) + ')';
}

function littleEndian32(number) {
    return new Uint8Array(
        [number & 0xff, (number >>> 8) & 0xff, (number >>> 16) & 0xff, (number >>> 24) & 0xff]);
}

const kCdcRequest = {
    setLineCoding: 0x20,
    setControlLineState: 0x22
};
const kCdcDtrRtsOn = 0x0003;

// dwDTERate, then one stop bit (0), no parity (0), 8 data bits.
function lineCoding8N1(baud) {
    const block = new Uint8Array(7);
    block.set(littleEndian32(baud), 0);
    block[6] = 8;
    return block;
}

function cdcSetLineCoding8N1(device, interfaceNumber, baud) {
    return usbRequestOut(
        device, cdcClassSetup(kCdcRequest.setLineCoding, 0, interfaceNumber), lineCoding8N1(baud));
}

function cdcSetDtrRtsOn(device, interfaceNumber) {
    return usbRequestOut(
        device, cdcClassSetup(kCdcRequest.setControlLineState, kCdcDtrRtsOn, interfaceNumber));
}

function cdcClassSetup(request, value, interfaceNumber) {
    return {requestType: 'class', recipient: 'interface', request, value, index: interfaceNumber};
}

// The first bulk IN and bulk OUT endpoints of an interface's current setting.
function bulkEndpoints(usbInterface) {
    const endpoints = usbInterface.alternate.endpoints;
    const find = (direction) =>
        endpoints.find((e) => e.type === 'bulk' && e.direction === direction);
    const inward = find('in');
    const outward = find('out');
    if (!inward || !outward) {
        throw new Error('interface ' + usbInterface.interfaceNumber + ' has no bulk endpoint pair');
    }
    return {
        in : inward.endpointNumber,
        inPacketSize: inward.packetSize,
        out: outward.endpointNumber,
    };
}

// bcdDevice, which tells a chip family's members apart.
function usbDeviceBcd(device) {
    return (device.deviceVersionMajor << 8) | (device.deviceVersionMinor << 4) |
        device.deviceVersionSubminor;
}

function usbInterfaceNumbered(device, number) {
    const found = device.configuration.interfaces.find((i) => i.interfaceNumber === number);
    if (!found) {
        throw new Error('the adapter has no interface ' + number);
    }
    return found;
}
