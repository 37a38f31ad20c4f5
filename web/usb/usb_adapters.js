// Which driver an adapter takes: the USB-serial chips by their vendor and product
// ids, any other device by its CDC-ACM interfaces. Anything else is an adapter of
// a family the page does not drive, told by its ids.
'use strict';

const kUsbSerialFamilies = [
    {family: 'ftdi', vendorId: 0x0403, productIds: [0x6001, 0x6010, 0x6011, 0x6014, 0x6015]},
    {
        family: 'pl2303',
        vendorId: 0x067b,
        productIds: [0x2303, 0x23a3, 0x23b3, 0x23c3, 0x23d3, 0x23e3, 0x23f3],
    },
    {family: 'ch34x', vendorId: 0x1a86, productIds: [0x7522, 0x7523, 0x5523]},
    {family: 'cp210x', vendorId: 0x10c4, productIds: [0xea60, 0xea70, 0xea71]},
];

// 'ftdi', 'pl2303', 'ch34x', 'cp210x', 'cdc-acm', or null for an unknown family.
function usbSerialFamily(device) {
    const known = kUsbSerialFamilies.find(
        (f) => f.vendorId === device.vendorId && f.productIds.includes(device.productId));
    if (known) {
        return known.family;
    }
    const configuration = device.configuration || (device.configurations || [])[0];
    return cdcAcmInterfaces(configuration) !== null ? 'cdc-acm' : null;
}

function usbSerialDriver(family, device) {
    switch (family) {
        case 'ftdi':
            return new FtdiDriver(device);
        case 'pl2303':
            return new Pl2303Driver(device);
        case 'ch34x':
            return new Ch34xDriver(device);
        case 'cp210x':
            return new Cp210xDriver(device);
        case 'cdc-acm':
            return new CdcAcmDriver(device);
        default:
            return null;
    }
}

// What the browser's chooser offers: every device of the chips' makers (so that an
// adapter of theirs that the page does not drive can be named), and every device
// with a communications-class interface.
function usbSerialFilters() {
    return kUsbSerialFamilies.map((f) => ({vendorId: f.vendorId})).concat([
        {classCode: kCdcClass.communications}
    ]);
}

// "0403:6001", as lsusb and the system's device lists write the ids.
function usbIdsText(vendorId, productId) {
    const hex = (n) => n.toString(16).padStart(4, '0');
    return hex(vendorId) + ':' + hex(productId);
}
